// The print options dialog. Kind 0 (advanced) offers the font, the designer and the orientation; kinds
// 1 and 2 print ready-made text lines and ask for the lines per page instead; kind 2 prints with the
// text layout "TEXT".
#include "query/TitStForm.h"

#include "common/IniFile.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bpx::query {

namespace {

// Labels of the three kinds. Radio button i is built from entry i and reports
// static_cast<TipoStampa>(i), so this order must match the enum.
const char *const kTipi[] = {"Avanzato personalizzabile (tecn. Combit (R))", "Semplice personalizzabile (tecn. Combit (R))",
                             "Semplice/Veloce (tecn. Cristal Report (TM))"};

QString Q(const std::string &s) { return QString::fromStdString(s); }

// Every setting lives in corvale.ini in the program directory, under the company's section.
std::string Ini(const std::string &binDir) { return joinPath(binDir, "corvale.ini"); }

} // namespace

// Missing keys give the defaults: 50 lines, memo off, kind 0 and vertical. An unreadable lines
// value gives 50, a kind other than 1 or 2 (such as 7) gives the advanced kind, and memo is on
// only for exactly "Si".
ImpostazioniStampa ImpostazioniStampa::Leggi(const std::string &binDir, const std::string &ditta) {
    const IniFile ini(Ini(binDir));
    ImpostazioniStampa s;
    s.righePerPagina = static_cast<int>(parseInteger(ini.readString(ditta, "RigheStampaQuery", "50")).value_or(50));
    s.nomeReport = ini.readString(ditta, "ReportQuery", "");
    s.noteDefault = ini.readString(ditta, "NoteStampaDefault", "");
    s.memoEstesi = ini.readString(ditta, "StampaMemoEstesi", "No") == "Si";
    const long long tipo = parseInteger(ini.readString(ditta, "TipoStampa", "0")).value_or(0);
    s.tipo = tipo == 1 ? TipoStampa::Semplice : tipo == 2 ? TipoStampa::Testo : TipoStampa::Avanzata;
    s.orizzontale = ini.readString(ditta, "OrientamentoStampa", "0") == "1";
    return s;
}

// The kind is written as the enum's number, which Leggi reads back as 1 for simple, 2 for text and
// anything else as advanced.
void ImpostazioniStampa::Scrivi(const std::string &binDir, const std::string &ditta) const {
    IniFile ini(Ini(binDir));
    ini.writeString(ditta, "RigheStampaQuery", std::to_string(righePerPagina));
    ini.writeString(ditta, "ReportQuery", nomeReport);
    ini.writeString(ditta, "NoteStampaDefault", noteDefault);
    ini.writeString(ditta, "StampaMemoEstesi", memoEstesi ? "Si" : "No");
    ini.writeString(ditta, "TipoStampa", std::to_string(static_cast<int>(tipo)));
    ini.writeString(ditta, "OrientamentoStampa", orizzontale ? "1" : "0");
    ini.save();
}

// Qt's pointSize() is -1 for a font sized in pixels, so the size is clamped to at least 1.
FontStampa FontDaQt(const QFont &font, const QColor &colore) {
    FontStampa f;
    f.nome = font.family().toStdString();
    f.dimensione = std::max(font.pointSize(), 1);
    f.rosso = colore.red();
    f.verde = colore.green();
    f.blu = colore.blue();
    f.grassetto = font.bold();
    f.corsivo = font.italic();
    f.sottolineato = font.underline();
    f.barrato = font.strikeOut();
    return f;
}

// The dialog font starts as Arial 10 and the layout font as Arial 8; TipoClick at the end of
// construction replaces the dialog font for kinds 0 and 1.
TTitStForm::TTitStForm(QWidget *owner, const std::string &ditta, const std::string &binDir, const std::string &titolo)
    : DialogoQuery(owner), fontDialogo("Arial", 10), fontLayout("Arial", 8), coloreLayout(Qt::black), m_ditta(ditta),
      m_binDir(binDir) {
    setObjectName("TitStForm");
    setWindowTitle("Dialog");
    const ImpostazioniStampa s = ImpostazioniStampa::Leggi(binDir, ditta);
    auto *layout = new QVBoxLayout(this);
    // Puts a label and a widget on one row and returns the row widget, so a caller can hide the
    // whole row (the lines per page) or add a button to it (Sfoglia).
    auto riga = [&](const char *etichetta, QWidget *w) {
        auto *contenitore = new QWidget(this);
        auto *h = new QHBoxLayout(contenitore);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(etichetta, contenitore));
        h->addWidget(w, 1);
        layout->addWidget(contenitore);
        return contenitore;
    };
    m_titolo = new QLineEdit(Q(titolo), this);
    m_titolo->setObjectName("EditTitolo");
    riga("Titolo:", m_titolo);
    m_note = new QLineEdit(Q(s.noteDefault), this);
    m_note->setObjectName("EditNote");
    riga("Note def.:", m_note);

    auto *tipi = new QGroupBox("Tipo report:", this);
    tipi->setObjectName("RadioGroupTipo");
    auto *v = new QVBoxLayout(tipi);
    for (int i = 0; i < 3; ++i) {
        m_tipi[i] = new QRadioButton(kTipi[i], tipi);
        m_tipi[i]->setObjectName(QString("RadioTipo%1").arg(i));
        v->addWidget(m_tipi[i]);
        connect(m_tipi[i], &QRadioButton::clicked, this, [this, i] { TipoClick(static_cast<TipoStampa>(i)); });
    }
    layout->addWidget(tipi);

    m_numera = new QCheckBox("Numera pagine", this);
    m_numera->setObjectName("CheckBoxNumeraPagine");
    m_numera->setChecked(true);
    layout->addWidget(m_numera);
    m_memo = new QCheckBox("Stampa campi memo estesi", this);
    m_memo->setObjectName("CheckBoxMemoEstesi");
    m_memo->setChecked(s.memoEstesi);
    layout->addWidget(m_memo);

    auto *orientamento = new QGroupBox("Orientamento", this);
    orientamento->setObjectName("RadioGroupOrientamento");
    auto *o = new QVBoxLayout(orientamento);
    m_verticale = new QRadioButton("Stampa Verticale", orientamento);
    m_orizzontale = new QRadioButton("Stampa Orizzontale", orientamento);
    (s.orizzontale ? m_orizzontale : m_verticale)->setChecked(true);
    o->addWidget(m_verticale);
    o->addWidget(m_orizzontale);
    m_orientamento = orientamento;
    layout->addWidget(orientamento);

    m_righe = new QLineEdit(QString::number(s.righePerPagina), this);
    m_righe->setObjectName("EditRighe");
    m_rigaRighe = riga("Numero righe per pagina:", m_righe);
    m_report = new QLineEdit(Q(s.nomeReport), this);
    m_report->setObjectName("EditNomeReport");
    auto *rigaReport = riga("Nome file report:", m_report);
    auto *sfoglia = new QPushButton("Sfoglia", rigaReport);
    sfoglia->setObjectName("ButtonSfoglia");
    rigaReport->layout()->addWidget(sfoglia);

    auto *fondo = new QHBoxLayout;
    m_font = new QPushButton("Font", this);
    m_font->setObjectName("ButtonFont");
    m_edita = new QPushButton("Edita report", this);
    m_edita->setObjectName("ButtonEditaReport");
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("OKBtn");
    auto *annulla = new QPushButton("Annulla", this);
    annulla->setObjectName("CancelBtn");
    ui::setRoleName(annulla, "Cancel");
    for (QPushButton *b : {m_font, m_edita}) fondo->addWidget(b);
    fondo->addStretch();
    fondo->addWidget(ok);
    fondo->addWidget(annulla);
    layout->addLayout(fondo);
    // With autoDefault off, no button becomes the dialog's default just by taking focus.
    for (QPushButton *b : {m_font, m_edita, sfoglia, ok, annulla}) b->setAutoDefault(false);

    connect(sfoglia, &QPushButton::clicked, this, [this] { ButtonSfogliaClick(); });
    connect(m_font, &QPushButton::clicked, this, [this] { ButtonFontClick(); });
    // Nothing happens when the window has not set the editaReport callback.
    connect(m_edita, &QPushButton::clicked, this, [this] {
        if (editaReport) editaReport();
    });
    connect(ok, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(annulla, &QPushButton::clicked, this, &DialogoQuery::Annulla);
    // what shapes the advanced layout makes the window write it again
    auto cambia = [this] {
        if (modificaLayout) modificaLayout();
    };
    connect(m_memo, &QCheckBox::toggled, this, cambia);
    connect(m_numera, &QCheckBox::toggled, this, cambia);
    // The buttons are exclusive, so choosing vertical also toggles this one off; either choice of
    // orientation fires the callback.
    connect(m_orizzontale, &QRadioButton::toggled, this, cambia);

    // the stored kind, with what it shows, but the stored report name kept
    const std::string nome = s.nomeReport;
    TipoClick(s.tipo);
    // TipoClick clears the report name for kinds 0 and 1 and sets "TEXT" for kind 2, so the stored
    // name is restored after it for kinds 0 and 1 only.
    if (s.tipo != TipoStampa::Testo) m_report->setText(Q(nome));
}

// Each kind sets its own report field: advanced and simple clear it, and text sets "TEXT".
// Advanced copies the layout font into the dialog font, simple sets Courier New 8, and text keeps
// the font but hides its button.
void TTitStForm::TipoClick(TipoStampa tipo) {
    m_tipo = tipo;
    m_tipi[static_cast<int>(tipo)]->setChecked(true);
    switch (tipo) {
    case TipoStampa::Avanzata:
        m_font->setVisible(true);
        m_edita->setVisible(true);
        m_orientamento->setVisible(true);
        m_rigaRighe->setVisible(false);
        m_report->clear();
        fontDialogo = fontLayout;
        break;
    case TipoStampa::Semplice:
        m_edita->setVisible(false);
        m_rigaRighe->setVisible(true);
        m_report->clear();
        m_font->setVisible(true);
        fontDialogo = QFont("Courier New", 8);
        m_orientamento->setVisible(false);
        break;
    case TipoStampa::Testo:
        m_font->setVisible(false);
        m_edita->setVisible(false);
        m_rigaRighe->setVisible(true);
        m_report->setText("TEXT");
        m_orientamento->setVisible(false);
        break;
    }
}

// The filter follows the kind: .rpt files for text, .lst files otherwise. The folder check
// compares cleaned paths without case, so a file in a subfolder of Report is refused. Only the
// name before the last dot is kept: "Vendite.lst" gives "Vendite" and "a.b.lst" gives "a.b".
void TTitStForm::ButtonSfogliaClick() {
    const std::string cartella = joinPath(m_binDir, "Report");
    const std::string filtro = m_tipo == TipoStampa::Testo
                                   ? "File report Crystal Report (*.rpt)|*.rpt|Tutti i file (*.*)|*.*"
                                   : "File report List & Label (*.lst)|*.lst|Tutti i file (*.*)|*.*";
    const auto scelto = ui::chooseOpenFile("Apri", filtro, cartella);
    if (!scelto) return;
    const QFileInfo info(Q(*scelto));
    const QString dir = QDir::cleanPath(info.absolutePath()), attesa = QDir::cleanPath(Q(normalizePath(cartella)));
    if (dir.compare(attesa, Qt::CaseInsensitive) != 0) {
        ui::showWarning("Attenzione: Sono ammessi report presenti nella directory " + cartella);
        return;
    }
    m_report->setText(info.completeBaseName());
}

// Cancelling keeps the current font; a chosen font also makes the window rebuild the layout
// through modificaLayout.
void TTitStForm::ButtonFontClick() {
    bool ok = false;
    const QFont scelto = QFontDialog::getFont(&ok, fontDialogo, this, "Font");
    if (!ok) return;
    fontDialogo = scelto;
    if (modificaLayout) modificaLayout();
}

ImpostazioniStampa TTitStForm::impostazioni() const {
    ImpostazioniStampa s;
    // An empty or unreadable field gives 50, which then passes the range check.
    s.righePerPagina = static_cast<int>(parseInteger(m_righe->text().toStdString()).value_or(50));
    s.nomeReport = m_report->text().toStdString();
    s.noteDefault = m_note->text().toStdString();
    s.memoEstesi = m_memo->isChecked();
    s.tipo = m_tipo;
    s.orizzontale = m_orizzontale->isChecked();
    return s;
}

std::string TTitStForm::titolo() const { return m_titolo->text().toStdString(); }
std::string TTitStForm::note() const { return m_note->text().toStdString(); }
bool TTitStForm::numeraPagine() const { return m_numera->isChecked(); }

// A count outside 10–1000, such as 5, leaves the dialog open with a warning. Valid settings are
// written to the settings file before Conferma.
void TTitStForm::ButtonOKClick() {
    const ImpostazioniStampa s = impostazioni();
    // a page must hold the five headings, a line and the page number
    if (s.righePerPagina < 10 || s.righePerPagina > 1000) {
        ui::showWarning("Attenzione: il numero di righe per pagina deve essere compreso tra 10 e 1000");
        return;
    }
    s.Scrivi(m_binDir, m_ditta);
    Conferma();
}

} // namespace bpx::query
