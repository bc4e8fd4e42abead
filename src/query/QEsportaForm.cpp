// The export dialog and its writers. Widths are in characters; a column's width is the larger of its
// display width and its label, so that the header never loses a name.
#include "query/QEsportaForm.h"
#include "query/DialoghiQuery.h"

#include "common/Cp1252.h"
#include "common/Errors.h"
#include "common/IniFile.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/formats/FileTabella.h"
#include "platform/ui/Dialogs.h"
#include "query/AraGDirForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace bpx::query {

using tables::FieldType;

namespace {

// Indexed by the format number 0-3, in the order of the radio buttons and of m_formato.
const char *const kFormati[] = {"Formato testo", "Tabella Paradox", "Tabella DBF", "Excel"};
// These are the words stored in SceltaEsporta::formato. EseguiEsporta tests for the first three
// and sends any other to the Excel writer.
const char *const kParole[] = {"Testo", "Paradox", "DBF", "Excel"};

QString Q(const std::string &s) { return QString::fromStdString(s); }

// The text cut or padded to a width, or right-trimmed, in characters.
std::string Cella(const QString &testo, int larghezza, bool fissa) {
    // Cuts the text to larghezza characters, then either pads it with spaces to exactly that width
    // or drops trailing spaces. At width 6, "abc " gives "abc   " when fixed and "abc" otherwise.
    // A blank text in free mode comes out empty.
    QString t = testo.left(larghezza);
    if (fissa) t = t.leftJustified(larghezza, ' ');
    else
        while (t.endsWith(' ')) t.chop(1);
    return t.toStdString();
}

} // namespace

TQEsportaForm::TQEsportaForm(QWidget *owner, const std::string &ditta, const std::string &binDir,
                             const std::string &tempDir, const std::string &separatore, const std::string &nomeFile)
    : DialogoQuery(owner), m_ditta(ditta), m_binDir(binDir), m_nomeTesto(nomeFile) {
    setObjectName("QEsportaForm");
    setWindowTitle(Q("Esporta - Ditta: " + ditta));
    auto *layout = new QVBoxLayout(this);

    auto *formato = new QGroupBox("Formato", this);
    formato->setObjectName("RadioGroupFormato");
    auto *radio = new QVBoxLayout(formato);
    // RadioButton1 to RadioButton4 map to formats 0-3. The first starts checked to match m_formato
    // = 0.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QRadioButton(kFormati[i], formato);
        b->setObjectName(QString("RadioButton%1").arg(i + 1));
        b->setChecked(i == 0);
        radio->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this, i] { RadioFormatoClick(i); });
    }
    layout->addWidget(formato);

    // Adds a labelled row with the widget stretched, and returns the row so the caller can append
    // more to it, as the path row does with its button.
    auto riga = [&](const char *testo, QWidget *w) {
        auto *h = new QHBoxLayout;
        h->addWidget(new QLabel(testo, this));
        h->addWidget(w, 1);
        layout->addLayout(h);
        return h;
    };
    m_nomeFile = new QLineEdit(Q(nomeFile), this);
    m_nomeFile->setObjectName("EditNomeFile");
    m_nomeFile->setMaxLength(kLunghezzaNomeFile);
    riga("Nome file:", m_nomeFile);
    m_percorso = new QLineEdit(Q(tempDir), this);
    m_percorso->setObjectName("EditPercorso");
    auto *selez = new QPushButton("&Selez.Percorso", this);
    selez->setObjectName("ButtonSelezPercorso");
    riga("Percorso:", m_percorso)->addWidget(selez);
    connect(selez, &QPushButton::clicked, this, [this] { ButtonSelezPercorsoClick(); });

    // Holds the text-only options, which RadioFormatoClick hides for the table formats.
    m_soloTesto = new QWidget(this);
    auto *testo = new QVBoxLayout(m_soloTesto);
    testo->setContentsMargins(0, 0, 0, 0);
    auto *sep = new QHBoxLayout;
    sep->addWidget(new QLabel("Separatore:", m_soloTesto));
    m_separatore = new QLineEdit(Q(separatore), m_soloTesto);
    m_separatore->setObjectName("EditSeparatore");
    m_separatore->setMaxLength(1);
    sep->addWidget(m_separatore);
    sep->addStretch();
    testo->addLayout(sep);
    m_fissa = new QCheckBox("Imposta i campi a lunghezza fissa", m_soloTesto);
    m_fissa->setObjectName("CheckBoxLunghezzaFissa");
    connect(m_fissa, &QCheckBox::clicked, this, [this] { CheckFissaClick(); });
    testo->addWidget(m_fissa);
    m_memo = new QCheckBox("Esporta campi memo estesi", m_soloTesto);
    m_memo->setObjectName("CheckBoxMemoEstesi");
    // The box is initialised from corvale.ini, in the company's section. It is checked only when
    // StampaMemoEstesi reads "Si", and unchecked when the key is missing.
    m_memo->setChecked(IniFile(joinPath(binDir, "corvale.ini")).readString(ditta, "StampaMemoEstesi", "No") == "Si");
    testo->addWidget(m_memo);
    layout->addWidget(m_soloTesto);

    const auto [ok, annulla] = AggiungiPulsantiOkAnnulla(this, layout);
    connect(ok, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(annulla, &QPushButton::clicked, this, &DialogoQuery::Annulla);
}

// Also checks the matching radio button, so a call from code leaves the dialog as a click would.
// Switching format replaces any typed file name with the format's default. The text format gets
// back the name passed to the constructor.
void TQEsportaForm::RadioFormatoClick(int formato) {
    m_formato = formato;
    if (auto *b = findChild<QRadioButton *>(QString("RadioButton%1").arg(formato + 1))) b->setChecked(true);
    switch (formato) {
    case 1: m_nomeFile->setText("EXPORT.DB"); break;
    case 2: m_nomeFile->setText("EXPORT.DBF"); break;
    case 3: m_nomeFile->setText("EXPORT.XLSX"); break;
    default: m_nomeFile->setText(Q(m_nomeTesto)); break;
    }
    m_soloTesto->setVisible(formato == 0);
}

// Only the default separators swap: ";" becomes "|" when fixed widths are turned on, and back when
// they are turned off. Any other separator the user typed is kept.
void TQEsportaForm::CheckFissaClick() {
    if (m_fissa->isChecked() && m_separatore->text() == ";") m_separatore->setText("|");
    else if (!m_fissa->isChecked() && m_separatore->text() == "|") m_separatore->setText(";");
}

void TQEsportaForm::ButtonSelezPercorsoClick() {
    TAraGDirForm scelta(this, m_ditta, m_percorso->text().toStdString());
    scelta.setWindowTitle(Q("Selezione directory file export - Ditta: " + m_ditta));
    scelta.exec();
    // The path changes only when the directory dialog reports "ok".
    if (scelta.esito() == "ok") m_percorso->setText(Q(scelta.scelta()));
}

void TQEsportaForm::ButtonOKClick() {
    // Every field is read whatever the format, including the hidden text options.
    m_scelta.percorso = joinPath(m_percorso->text().toStdString(), m_nomeFile->text().toStdString());
    m_scelta.separatore = m_separatore->text().toStdString();
    m_scelta.formato = kParole[m_formato];
    m_scelta.memoEstesi = m_memo->isChecked() ? "Si" : "No";
    m_scelta.lunghezzaFissa = m_fissa->isChecked();
    // The memo setting is written back to corvale.ini only for a text export, so choosing a table
    // format leaves the saved preference as it was.
    if (m_formato == 0) {
        IniFile ini(joinPath(m_binDir, "corvale.ini"));
        ini.writeString(m_ditta, "StampaMemoEstesi", m_scelta.memoEstesi);
        ini.save();
    }
    Conferma();
}

void EsportaTesto(const TFunzQuerForm &motore, const SceltaEsporta &scelta) {
    // TabRispTmp is not const, hence the cast on the engine.
    const RispostaQuery &r = const_cast<TFunzQuerForm &>(motore).TabRispTmp();
    // Binary mode writes the CR LF from scrivi unchanged, and trunc replaces an existing file.
    std::ofstream file(scelta.percorso, std::ios::binary | std::ios::trunc);
    if (!file) throw Error("Impossibile creare il file " + scelta.percorso);
    const bool fissa = scelta.lunghezzaFissa, memo = scelta.memoEstesi == "Si";
    const std::vector<int> colonne = r.ColonneVisibili();
    std::vector<int> larghezze;
    // Each visible column's width is the larger of its display width and the QString length of its
    // label.
    for (int c : colonne)
        larghezze.push_back(std::max(r.viste()[static_cast<size_t>(c)].dim,
                                     static_cast<int>(Q(r.etichetta(c)).size())));
    std::string testo;
    // Every line is converted from UTF-8 to Windows-1252 and checked right after writing. A
    // failure throws with the earlier lines already in the file.
    auto scrivi = [&](const std::string &riga) {
        testo = utf8ToCp1252(riga) + "\r\n";
        file.write(testo.data(), static_cast<std::streamsize>(testo.size()));
        if (!file) throw Error("Errore di scrittura del file " + scelta.percorso);
    };

    std::string riga;
    // The header uses field names rather than labels. In free-width mode, a name that trims to
    // empty is left out together with its separator.
    for (size_t i = 0; i < colonne.size(); ++i) {
        const std::string nome = Cella(Q(r.nomeColonna(colonne[i])), larghezze[i], fissa);
        if (!nome.empty()) riga += nome + scelta.separatore;
    }
    scrivi(riga);

    for (int n = 0; n < r.numeroRighe(); ++n) {
        // With extended memos on, each memo cell is wrapped to its column width (at least 1). The
        // row then takes as many lines as its longest memo, so a memo wrapped into 3 pieces yields
        // 3 output lines.
        std::vector<std::vector<std::string>> memoRighe(colonne.size());
        size_t linee = 1;
        for (size_t i = 0; i < colonne.size(); ++i) {
            if (memo && r.tipoColonna(colonne[i]) == FieldType::Memo) {
                memoRighe[i] = AndareACapo(r.testo(n, colonne[i]), std::max(larghezze[i], 1));
                linee = std::max(linee, memoRighe[i].size());
            }
        }
        for (size_t l = 0; l < linee; ++l) {
            riga.clear();
            for (size_t i = 0; i < colonne.size(); ++i) {
                const int c = colonne[i];
                QString valore;
                // On continuation lines only memo pieces carry text. Other cells stay empty but
                // are still padded in fixed mode, so the columns line up under the first line.
                if (memo && r.tipoColonna(c) == FieldType::Memo) {
                    if (l < memoRighe[i].size()) valore = Q(memoRighe[i][l]);
                } else if (l == 0) {
                    const int gruppo = motore.TipoRaggruppamento(c);
                    // Floating-point columns with a digit grouping from the engine are written
                    // grouped from their numeric value. Everything else is the text cut to the
                    // column width, with CR and LF turned into spaces so a value cannot break the
                    // line.
                    if (TipoVirgolaMobile(r.tipoColonna(c)) && gruppo != 0) {
                        valore = Q(TestoRaggruppato(r.numero(n, c), gruppo));
                    } else {
                        valore = Q(r.testo(n, c)).left(larghezze[i]);
                        valore.replace('\r', ' ').replace('\n', ' ');
                    }
                }
                // The width grows to the value's length, so a grouped number longer than its
                // column is not cut. Every cell, the last one included, is followed by the
                // separator.
                riga += Cella(valore, std::max(larghezze[i], static_cast<int>(valore.size())), fissa) + scelta.separatore;
            }
            scrivi(riga);
        }
    }
}

void EseguiEsporta(TFunzQuerForm &motore, const SceltaEsporta &scelta) {
    RispostaQuery &r = motore.TabRispTmp();
    if (scelta.formato == "Testo") {
        EsportaTesto(motore, scelta);
        // After a text export the answer's current row is set back to 0.
        r.rigaCorrente = 0;
        ui::showMessage("EXPORT SU FILE TERMINATO !!!");
        return;
    }
    // For the table formats, the target's parent directory is created first. A bare file name has
    // no parent, so this step is skipped.
    const std::string cartella = std::filesystem::path(normalizePath(scelta.percorso)).parent_path().string();
    if (!cartella.empty()) makeDirectories(cartella);
    if (scelta.formato == "Paradox") {
        // The table writers receive the whole answer: all its fields and all its rows.
        formats::ScriviParadox(scelta.percorso, r.Campi(), r.righe());
        ui::showMessage("EXPORT SU TABELLA IN FORMATO PARADOX TERMINATO !!!");
    } else if (scelta.formato == "DBF") {
        formats::ScriviDbf(scelta.percorso, r.Campi(), r.righe());
        ui::showMessage("EXPORT SU TABELLA IN FORMATO DBF TERMINATO !!!");
    } else {
        formats::ScriviExcel(scelta.percorso, r.Campi(), r.righe());
        ui::showMessage("EXPORT SU FILE EXCEL TERMINATO !!!");
    }
}

} // namespace bpx::query
