// The chart window. The chart reads only GRAFTMP: categories are grouped and sorted as text, as the
// old chart reports did, which is why the ordering "Originale" prefixes each category with its
// zero-padded position. 3D types are drawn flat; pies draw one pie per series.
#include "query/GraficoForm.h"

#include "common/Paths.h"
#include "platform/report/ReportJob.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Dialogs.h"
#include "query/DefinizioneQuery.h"
#include "settings/TabelleLavoro.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalBarSeries>
#include <QtCharts/QHorizontalPercentBarSeries>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPercentBarSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>

namespace bpx::query {

using tables::FieldType;

namespace {

// Width of both text fields of GRAFTMP. Corto cuts categories and series names to it, so two names
// that share their first 20 characters become one category or series when Disegna groups them.
constexpr int kLunghezzaTesto = 20;

QString Q(const std::string &s) { return QString::fromStdString(s); }

// Columns offered as category (X): text, dates and times, and the numeric types too, so a numeric
// column can serve as X and is then left out of the Y candidates by CandidatiY.
bool TipoX(FieldType t) {
    switch (t) {
    case FieldType::String:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency: return true;
    default: return false;
    }
}

// Only numeric columns can be values; they feed both the Y combo and the list of added Z fields.
bool TipoY(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Float || t == FieldType::Currency;
}

// GRAFTMP has no primary key, so repeated category/series pairs are stored as separate rows and
// added together by Disegna.
tables::TableDef DefinizioneGraftmp() {
    tables::TableDef d;
    d.fields = {{"Descrizione1", FieldType::String, kLunghezzaTesto, false},
                {"Descrizione2", FieldType::String, kLunghezzaTesto, false},
                {"Valore", FieldType::Float, 0, false}};
    return d;
}

std::string Corto(const std::string &testo) { return Q(testo).left(kLunghezzaTesto).toStdString(); }

// The four formulas of the chart, without their quotes.
std::string Formula(const char *prefisso, const std::string &testo) {
    // An empty text gives a single space instead of the bare prefix; for example Formula("Asse X:
    // ", "Data") gives "Asse X: Data".
    return testo.empty() ? std::string(" ") : std::string(prefisso) + testo;
}

} // namespace

// The order is load-bearing. The constructor builds each radio group in this order, so a button id
// is its position within its group. FileReport and Disegna add 5 to an x/y/z id to reach entries
// 5–15. Captions such as "Normale" appear in both groups, so a type is found by index, never by
// name.
const std::vector<TipoGrafico> &TipiGrafico() {
    static const std::vector<TipoGrafico> tipi = {
        {"Normale", "QGr01N.RPT", "QGr01VN.RPT", false},
        {"Normale 3D", "QGr02N3.RPT", "QGr02VN3.RPT", false},
        {"A linee", "QGr03L.RPT", "QGr03VL.RPT", false},
        {"A barre", "QGr04B3.RPT", "QGr04B3.RPT", false},
        {"A torta", "QGr05T.RPT", "QGr05T.RPT", false},
        {"Normale", "QGr11N.RPT", "QGr11VN.RPT", true},
        {"Normale 3D", "QGr12N3.RPT", "QGr12VN3.RPT", true},
        {"In pila", "QGr13P.RPT", "QGr13VP.RPT", true},
        {"In pila 3D", "QGr14P3.RPT", "QGr14VP3.RPT", true},
        {"Percentuali", "QGr15P.RPT", "QGr15VP.RPT", true},
        {"Percentuali 3D", "QGr16P3.RPT", "QGr16VP3.RPT", true},
        {"A linee", "QGr17L.RPT", "QGr17VL.RPT", true},
        {"Area", "QGr18A.RPT", "QGr18VA.RPT", true},
        {"A barre 3D", "QGr19B.RPT", "QGr19B.RPT", true},
        {"A torta con torte a dim. fissa", "QGr20TF.RPT", "QGr20TF.RPT", true},
        {"A torta con torte a dim. proporz.", "QGr21TP.RPT", "QGr21TP.RPT", true},
    };
    return tipi;
}

TGraficoForm::TGraficoForm(QWidget *owner, const std::string &ditta, const std::string &binDir, const std::string &tempDir,
                           RispostaQuery &risposta)
    : QDialog(owner), m_ditta(ditta), m_binDir(binDir), m_tempDir(tempDir), m_risposta(risposta) {
    setObjectName("GraficoForm");
    setWindowTitle("Elaborazione grafici");
    auto *layout = new QVBoxLayout(this);

    auto *campi = new QHBoxLayout;
    auto *colonnaX = new QVBoxLayout;
    colonnaX->addWidget(new QLabel("Campo descrizione asse x:", this));
    m_x = new QComboBox(this);
    m_x->setObjectName("ComboBoxX");
    colonnaX->addWidget(m_x);
    colonnaX->addWidget(new QLabel("Campo valori asse y:", this));
    m_y = new QComboBox(this);
    m_y->setObjectName("ComboBoxY");
    colonnaX->addWidget(m_y);
    auto *aggiunti = new QPushButton("&Campi valori aggiunti", this);
    aggiunti->setObjectName("ButtonCampiAggiunti");
    colonnaX->addWidget(aggiunti);
    campi->addLayout(colonnaX);
    m_listaZ = new QListWidget(this);
    m_listaZ->setObjectName("ListBoxZ");
    campi->addWidget(m_listaZ);
    layout->addLayout(campi);

    // The panel for choosing added Z fields stays hidden until ButtonCampiAggiuntiClick swaps it
    // in for the titles panel.
    m_pannelloScelta = new QWidget(this);
    auto *scelta = new QVBoxLayout(m_pannelloScelta);
    m_scelta = new QListWidget(m_pannelloScelta);
    m_scelta->setObjectName("ListBoxAggiunti");
    m_scelta->setSelectionMode(QAbstractItemView::MultiSelection);
    scelta->addWidget(m_scelta);
    auto *sceltaBottoni = new QHBoxLayout;
    auto *ok = new QPushButton("OK", m_pannelloScelta);
    ok->setObjectName("ButtonOKAggiunti");
    auto *annulla = new QPushButton("Cancel", m_pannelloScelta);
    annulla->setObjectName("ButtonCancelAggiunti");
    sceltaBottoni->addWidget(ok);
    sceltaBottoni->addWidget(annulla);
    scelta->addLayout(sceltaBottoni);
    m_pannelloScelta->setVisible(false);
    layout->addWidget(m_pannelloScelta);

    m_pannelloTitoli = new QWidget(this);
    auto *titoli = new QVBoxLayout(m_pannelloTitoli);
    titoli->setContentsMargins(0, 0, 0, 0);
    // Each caption is paired with the member that will hold its edit, so one loop builds the four
    // rows and stores the pointers.
    const std::pair<const char *, QLineEdit **> testi[] = {{"&Titolo grafico", &m_titolo},
                                                           {"Descrizione asse &x", &m_asseX},
                                                           {"Descrizione asse &y", &m_asseY},
                                                           {"Descrizione asse &z", &m_asseZ}};
    const char *nomi[] = {"EditTitolo", "EditAsseX", "EditAsseY", "EditAsseZ"};
    int n = 0;
    for (const auto &[etichetta, edit] : testi) {
        auto *riga = new QHBoxLayout;
        auto *b = new QPushButton(etichetta, m_pannelloTitoli);
        // The button name is the edit name with its first four characters ("Edit") dropped:
        // "EditTitolo" gives "ButtonTitolo".
        b->setObjectName(QString("Button") + QString(nomi[n]).mid(4));
        *edit = new QLineEdit(m_pannelloTitoli);
        (*edit)->setObjectName(nomi[n++]);
        QLineEdit *e = *edit;
        // The caption buttons only move focus to their edit, which makes the & shortcut in each
        // caption reach the field.
        connect(b, &QPushButton::clicked, this, [e] { e->setFocus(); });
        riga->addWidget(b);
        riga->addWidget(e, 1);
        titoli->addLayout(riga);
    }

    // Radio ids run 0, 1, … in the order of voci, and the QButtonGroup is owned by its group box.
    // Orientation and ordering pass nullptr because they are later read through their first radio
    // button.
    auto gruppo = [&](const char *titolo, const char *nome, std::vector<const char *> voci, QButtonGroup **bottoni) {
        auto *g = new QGroupBox(titolo, m_pannelloTitoli);
        g->setObjectName(nome);
        auto *v = new QVBoxLayout(g);
        auto *bg = new QButtonGroup(g);
        int i = 0;
        for (const char *voce : voci) {
            auto *r = new QRadioButton(voce, g);
            bg->addButton(r, i++);
            v->addWidget(r);
        }
        if (bottoni) *bottoni = bg;
        return g;
    };
    std::vector<const char *> xy, xyz;
    // The split gives five x/y captions and eleven x/y/z captions, in TipiGrafico order.
    for (const TipoGrafico &t : TipiGrafico()) (t.xyz ? xyz : xy).push_back(t.nome);
    auto *tipi = new QHBoxLayout;
    m_tipiXY = gruppo("Tipo grafico (valori x/y)", "RadioGroupTipoXY", xy, &m_gruppoXY);
    m_tipiXYZ = gruppo("Tipo grafico (valori x/y/z)", "RadioGroupTipoXYZ", xyz, &m_gruppoXYZ);
    // Which group is enabled is the state that FileReport and Disegna read to decide between x/y
    // and x/y/z. It starts on x/y until Z fields are chosen.
    m_tipiXYZ->setEnabled(false);
    tipi->addWidget(m_tipiXY);
    tipi->addWidget(m_tipiXYZ);
    auto *opzioni = new QVBoxLayout;
    m_orientamento = gruppo("Orientamento", "RadioGroupOrientamento", {"Orizzontale", "Verticale"}, nullptr);
    m_ordinamento = gruppo("Ordinamento", "RadioGroupOrdinamento", {"Ordina", "Originale"}, nullptr);
    // The first radio found in each group is the default that gets checked and the one tested
    // later: checked means Orizzontale and Ordina, unchecked means the other choice.
    m_orizzontale = m_orientamento->findChildren<QRadioButton *>().first();
    m_ordina = m_ordinamento->findChildren<QRadioButton *>().first();
    m_orizzontale->setChecked(true);
    m_ordina->setChecked(true);
    opzioni->addWidget(m_orientamento);
    opzioni->addWidget(m_ordinamento);
    tipi->addLayout(opzioni);
    titoli->addLayout(tipi);
    layout->addWidget(m_pannelloTitoli);

    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    m_visualizza = new QPushButton("&Visualizza", this);
    m_visualizza->setObjectName("ButtonVisualizza");
    m_chiudi = new QPushButton("Ch&iudi", this);
    m_chiudi->setObjectName("ButtonChiudi");
    fondo->addWidget(m_visualizza);
    fondo->addWidget(m_chiudi);
    layout->addLayout(fondo);
    // With autoDefault off, pressing Enter in a title edit does not fire Visualizza or any other
    // button.
    for (QPushButton *b : findChildren<QPushButton *>()) b->setAutoDefault(false);

    // Item data holds the answer's column index, so later code reads currentData and never the
    // combo position.
    for (int c = 0; c < m_risposta.numeroColonne(); ++c)
        if (TipoX(m_risposta.tipoColonna(c))) m_x->addItem(Q(m_risposta.nomeColonna(c)), c);
    // No initial choice, so Campi aggiunti and Visualizza warn until X and Y are picked.
    m_x->setCurrentIndex(-1);

    connect(m_x, &QComboBox::activated, this, [this] { ComboXChange(); });
    connect(m_y, &QComboBox::activated, this, [this] { ComboYChange(); });
    connect(aggiunti, &QPushButton::clicked, this, [this] { ButtonCampiAggiuntiClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { ButtonOKAggiuntiClick(); });
    connect(annulla, &QPushButton::clicked, this, [this] { ButtonCancelAggiuntiClick(); });
    connect(m_visualizza, &QPushButton::clicked, this, [this] { ButtonVisualizzaClick(); });
    connect(m_chiudi, &QPushButton::clicked, this, [this] { reject(); });
}

// Chart views are created without a parent, so this dialog deletes them itself. GRAFTMP exists
// only after the first Visualizza and is released only then.
TGraficoForm::~TGraficoForm() {
    for (QWidget *w : m_finestre) delete w;
    if (m_graftmp) {
        try {
            RilasciaTabella(*m_graftmp, "GRAFTMP.DB");
        } catch (const std::exception &) {
            // a copy left behind is emptied by the next chart that takes its name
        }
    }
}

std::vector<int> TGraficoForm::CandidatiY() const {
    std::vector<int> v;
    // With no X chosen, x is -1 and every numeric column is a candidate.
    const int x = m_x->currentIndex() >= 0 ? m_x->currentData().toInt() : -1;
    for (int c = 0; c < m_risposta.numeroColonne(); ++c)
        if (c != x && TipoY(m_risposta.tipoColonna(c))) v.push_back(c);
    return v;
}

void TGraficoForm::AbilitaTipi(bool xyz) {
    m_tipiXY->setEnabled(!xyz);
    m_tipiXYZ->setEnabled(xyz);
    // Spento is the group being disabled; its check is cleared, so only the enabled group can give
    // FileReport a checked id.
    QButtonGroup *spento = xyz ? m_gruppoXY : m_gruppoXYZ;
    // a cleared group has no checked button: exclusivity off for the moment of clearing
    spento->setExclusive(false);
    for (QAbstractButton *b : spento->buttons()) b->setChecked(false);
    spento->setExclusive(true);
}

// Y is rebuilt because the new X column must leave the candidates, and it is left unselected. The
// axis titles are reset to the chosen names. Any Z fields are dropped, since they were picked
// against the old candidates, and the x/y types come back.
void TGraficoForm::ComboXChange() {
    m_y->clear();
    for (int c : CandidatiY()) m_y->addItem(Q(m_risposta.nomeColonna(c)), c);
    m_y->setCurrentIndex(-1);
    m_asseX->setText(m_x->currentText());
    m_asseY->setText(m_y->currentText());
    if (!m_aggiunti.empty()) {
        m_aggiunti.clear();
        m_listaZ->clear();
        AbilitaTipi(false);
    }
}

// Z fields were chosen excluding the old Y, so changing Y drops them too.
void TGraficoForm::ComboYChange() {
    m_asseY->setText(m_y->currentText());
    if (!m_aggiunti.empty()) {
        m_aggiunti.clear();
        m_listaZ->clear();
        AbilitaTipi(false);
    }
}

void TGraficoForm::ButtonCampiAggiuntiClick() {
    if (m_x->currentIndex() < 0 || m_y->currentIndex() < 0) {
        ui::showWarning(kPrimaXeY);
        return;
    }
    // While the Z panel is open, Y is locked so the offered list, which excludes both X and Y,
    // stays true to the current choice.
    m_pannelloTitoli->setVisible(false);
    m_visualizza->setVisible(false);
    m_chiudi->setVisible(false);
    m_y->setEnabled(false);
    m_scelta->clear();
    const int y = m_y->currentData().toInt();
    for (int c : CandidatiY())
        if (c != y) m_scelta->addItem(Q(m_risposta.nomeColonna(c)));
    m_pannelloScelta->setVisible(true);
}

void TGraficoForm::RipristinaFinestra() {
    m_pannelloScelta->setVisible(false);
    m_pannelloTitoli->setVisible(true);
    m_visualizza->setVisible(true);
    m_chiudi->setVisible(true);
    m_y->setEnabled(true);
}

// The Z list is rebuilt from scratch on each OK. Fields are kept by column name and turned back
// into indexes by RiempiGraftmp through m_risposta.colonna.
void TGraficoForm::ButtonOKAggiuntiClick() {
    m_aggiunti.clear();
    m_listaZ->clear();
    for (int i = 0; i < m_scelta->count(); ++i)
        if (m_scelta->item(i)->isSelected()) {
            m_aggiunti.push_back(m_scelta->item(i)->text().toStdString());
            m_listaZ->addItem(m_scelta->item(i)->text());
        }
    RipristinaFinestra();
    // Any selected field switches to the x/y/z types and clears the x/y choice; an empty selection
    // does the reverse.
    AbilitaTipi(!m_aggiunti.empty());
}

void TGraficoForm::ButtonCancelAggiuntiClick() { RipristinaFinestra(); }

std::string TGraficoForm::FileReport() const {
    const bool xyz = m_tipiXYZ->isEnabled();
    const int scelto = (xyz ? m_gruppoXYZ : m_gruppoXY)->checkedId();
    if (scelto < 0) return {};
    // Example: in the x/y/z group, "In pila" has id 2, which gives entry 7 and "QGr13P.RPT" when
    // horizontal or "QGr13VP.RPT" when vertical.
    const TipoGrafico &t = TipiGrafico()[static_cast<size_t>(scelto + (xyz ? 5 : 0))];
    return m_orizzontale->isChecked() ? t.orizzontale : t.verticale;
}

void TGraficoForm::RiempiGraftmp() {
    // The first call takes the working table; later calls empty and reuse it.
    if (!m_graftmp) {
        const std::string dir = joinPath(m_tempDir, "QUERY\\RISPTMP\\GRAFTMP");
        m_graftmp = PrendiTabellaLavoro(dir, "GRAFTMP.DB", DefinizioneGraftmp());
    } else {
        m_graftmp->emptyTable();
    }
    const int righe = m_risposta.numeroRighe();
    // The padding width follows the row count. With 150 rows, cifre is 3 and row 7 becomes
    // "007.Roma", so the text sort in Disegna keeps answer order. The prefix counts toward the 20
    // characters kept by Corto.
    const int cifre = righe <= 99 ? 2 : righe <= 999 ? 3 : 4;
    const bool originale = !m_ordina->isChecked();
    std::vector<int> colonne = {m_y->currentData().toInt()};
    for (const std::string &nome : m_aggiunti) colonne.push_back(m_risposta.colonna(nome));
    const int x = m_x->currentData().toInt();
    // One GRAFTMP row per answer row and per series, with Y first and then Z in selection order.
    // For example, 3 rows with Y and two Z fields give 9 rows.
    for (int c : colonne) {
        for (int r = 0; r < righe; ++r) {
            std::string categoria = m_risposta.testo(r, x);
            if (originale) categoria = QString::number(r + 1).rightJustified(cifre, '0').toStdString() + "." + categoria;
            m_graftmp->append();
            m_graftmp->fieldByName("Descrizione1").setString(Corto(categoria));
            m_graftmp->fieldByName("Descrizione2").setString(Corto(m_risposta.nomeColonna(c)));
            m_graftmp->fieldByName("Valore").setFloat(m_risposta.numero(r, c));
            m_graftmp->post();
        }
    }
}

bool TGraficoForm::ButtonVisualizzaClick() {
    if (m_x->currentIndex() < 0 || m_y->currentIndex() < 0) {
        ui::showWarning(kDatiInsufficienti);
        return false;
    }
    if (FileReport().empty()) {
        ui::showWarning(kSelezionareTipo);
        return false;
    }
    // RiempiGraftmp reads every answer row; the answer's current row is saved before the fill and
    // put back after it.
    const int corrente = m_risposta.rigaCorrente;
    RiempiGraftmp();
    m_risposta.rigaCorrente = corrente;
    Disegna();
    return true;
}

void TGraficoForm::Disegna() {
    // GRAFTMP read back: categories and series in order of appearance, values summed by both
    std::vector<QString> categorie, serie;
    // Pairs are summed, so duplicate categories, including those merged by truncation, add up. A
    // pair that is never seen reads 0 through operator[] in the lambdas below.
    std::map<std::pair<QString, QString>, double> valori;
    for (m_graftmp->first(); !m_graftmp->eof(); m_graftmp->next()) {
        const QString c = Q(m_graftmp->fieldByName("Descrizione1").asString());
        const QString s = Q(m_graftmp->fieldByName("Descrizione2").asString());
        if (std::find(categorie.begin(), categorie.end(), c) == categorie.end()) categorie.push_back(c);
        if (std::find(serie.begin(), serie.end(), s) == serie.end()) serie.push_back(s);
        valori[{c, s}] += m_graftmp->fieldByName("Valore").asFloat();
    }
    // Only the categories are sorted, as text, so "10" comes before "9" unless the Originale
    // prefix pads the numbers. Series keep their order of first appearance.
    std::sort(categorie.begin(), categorie.end());
    QStringList etichette;
    for (const QString &c : categorie) etichette << c;

    const std::string file = FileReport();
    const bool xyz = m_tipiXYZ->isEnabled();
    // The same index mapping as FileReport: an x/y/z id plus 5 gives the TipiGrafico entry.
    const int tipo = (xyz ? m_gruppoXYZ : m_gruppoXY)->checkedId() + (xyz ? 5 : 0);
    const bool verticale = !m_orizzontale->isChecked();
    auto *chart = new QChart;
    // An empty title is replaced by "Senza titolo ".
    chart->setTitle(Q(m_titolo->text().isEmpty() ? std::string("Senza titolo ") : m_titolo->text().toStdString()));

    // Each series becomes one bar set with one value per sorted category. For horizontal series,
    // the category axis goes on the left and the value axis on the bottom; otherwise the other way
    // round.
    auto insiemi = [&](QAbstractBarSeries *barre) {
        for (const QString &s : serie) {
            auto *set = new QBarSet(s);
            for (const QString &c : categorie) *set << valori[{c, s}];
            barre->append(set);
        }
        chart->addSeries(barre);
        auto *asseCategorie = new QBarCategoryAxis;
        asseCategorie->append(etichette);
        auto *asseValori = new QValueAxis;
        const bool orizzontali = qobject_cast<QHorizontalBarSeries *>(barre) || qobject_cast<QHorizontalStackedBarSeries *>(barre) ||
                                 qobject_cast<QHorizontalPercentBarSeries *>(barre);
        chart->addAxis(asseCategorie, orizzontali ? Qt::AlignLeft : Qt::AlignBottom);
        chart->addAxis(asseValori, orizzontali ? Qt::AlignBottom : Qt::AlignLeft);
        barre->attachAxis(asseCategorie);
        barre->attachAxis(asseValori);
        asseCategorie->setTitleText(Q(Formula("Asse X: ", m_asseX->text().toStdString())));
        asseValori->setTitleText(Q(Formula("Asse Y: ", m_asseY->text().toStdString())));
    };
    // Points are placed at category indexes 0…n-1 on a category axis. The value range always
    // includes 0, because minimo and massimo start there.
    auto linee = [&](bool area) {
        auto *asseCategorie = new QBarCategoryAxis;
        asseCategorie->append(etichette);
        auto *asseValori = new QValueAxis;
        chart->addAxis(asseCategorie, Qt::AlignBottom);
        chart->addAxis(asseValori, Qt::AlignLeft);
        double minimo = 0, massimo = 0;
        for (const QString &s : serie) {
            auto *linea = new QLineSeries;
            linea->setName(s);
            for (int i = 0; i < static_cast<int>(categorie.size()); ++i) {
                const double v = valori[{categorie[static_cast<size_t>(i)], s}];
                linea->append(i, v);
                minimo = std::min(minimo, v);
                massimo = std::max(massimo, v);
            }
            QAbstractSeries *disegnata = linea;
            if (area) {
                auto *a = new QAreaSeries(linea);
                a->setName(s);
                disegnata = a;
            }
            chart->addSeries(disegnata);
            disegnata->attachAxis(asseCategorie);
            disegnata->attachAxis(asseValori);
        }
        // A flat range is widened by 1, so all-zero values give an axis from 0 to 1.
        asseValori->setRange(minimo, massimo == minimo ? minimo + 1 : massimo);
        asseCategorie->setTitleText(Q(Formula("Asse X: ", m_asseX->text().toStdString())));
        asseValori->setTitleText(Q(Formula("Asse Y: ", m_asseY->text().toStdString())));
    };
    // Pies use absolute values for slices and totals, so negative amounts show as positive slices.
    auto torte = [&](bool proporzionali) {
        double massimo = 0;
        std::vector<double> somme;
        for (const QString &s : serie) {
            double somma = 0;
            for (const QString &c : categorie) somma += std::abs(valori[{c, s}]);
            somme.push_back(somma);
            massimo = std::max(massimo, somma);
        }
        const int n = static_cast<int>(serie.size());
        for (int i = 0; i < n; ++i) {
            auto *torta = new QPieSeries;
            torta->setName(serie[static_cast<size_t>(i)]);
            for (const QString &c : categorie) torta->append(c, std::abs(valori[{c, serie[static_cast<size_t>(i)]}]));
            // Centres are spread evenly: with 3 pies they sit at 1/6, 1/2 and 5/6 of the width.
            torta->setHorizontalPosition((i + 0.5) / n);
            // side by side, each at most its share of the width; proportional pies by the area of their total
            const double base = n == 1 ? 0.8 : std::min(0.8, 1.5 / n);
            torta->setPieSize(base * (proporzionali && massimo > 0 ? std::sqrt(somme[static_cast<size_t>(i)] / massimo) : 1.0));
            chart->addSeries(torta);
        }
    };

    // Tipo is the TipiGrafico index. For the bar types, a checked Verticale picks the QHorizontal…
    // series and Orizzontale picks the upright ones. Index 15, proportional pies, falls to
    // default.
    switch (tipo) {
    case 0: case 1: case 5: case 6:   // Normale, Normale 3D
        insiemi(verticale ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries) : new QBarSeries);
        break;
    case 2: case 11: linee(false); break;                          // A linee
    case 3: case 13: insiemi(new QHorizontalBarSeries); break;     // A barre, A barre 3D
    case 4: torte(false); break;                                   // A torta
    case 7: case 8:                                                // In pila
        insiemi(verticale ? static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries) : new QStackedBarSeries);
        break;
    case 9: case 10:                                               // Percentuali
        insiemi(verticale ? static_cast<QAbstractBarSeries *>(new QHorizontalPercentBarSeries) : new QPercentBarSeries);
        break;
    case 12: linee(true); break;                                   // Area
    case 14: torte(false); break;
    default: torte(true); break;
    }
    chart->legend()->setVisible(true);
    // There is no Z axis, so its title is shown only as the legend's tooltip.
    if (xyz) chart->legend()->setToolTip(Q(Formula("Asse Z: ", m_asseZ->text().toStdString())));

    auto *vista = new QChartView(chart);
    vista->setObjectName("FinestraGrafico");
    vista->setRenderHint(QPainter::Antialiasing);
    vista->setWindowTitle("STAMPA GRAFICO");
    vista->setGeometry(80, 100, 550, 350);
    // The view is kept in m_finestre so the destructor deletes it and finestraGrafico returns the
    // newest one.
    m_finestre.push_back(vista);
    // Cleared first, so any failure below leaves ultimoPng empty.
    m_png.clear();
    // Headless runs save the image instead of showing it, named after the report file:
    // "QGr01N.RPT" gives "QGr01N.png" in the report folder. A later chart of the same type writes
    // the same name, and errors go only to the transcript.
    if (report::headless()) {
        std::string errore;
        const std::string cartella = report::headlessFolder(errore);
        if (!errore.empty()) {
            ui::transcript("[report] " + errore);
            return;
        }
        vista->resize(550, 350);
        const QString nome = QFileInfo(Q(file)).completeBaseName() + ".png";
        const std::string percorso = QDir(Q(cartella)).filePath(nome).toStdString();
        if (!vista->grab().save(Q(percorso), "PNG")) {
            ui::transcript("[report] Impossibile scrivere " + percorso);
            return;
        }
        m_png = percorso;
        ui::transcript("[report] " + percorso + " (grafico " + file + ")");
        return;
    }
    // The view is shown without blocking, so several chart windows can stay open alongside the
    // dialog.
    vista->show();
}

} // namespace bpx::query
