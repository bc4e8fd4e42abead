// The account editor window. It works on the chart's own cursor: after loading or creating an account
// the cursor stays on it, which is how "Ok" later knows that the current code is the record on show
// and only updates its description and date.
#include "lookups/ContoForm.h"

#include "common/Cp1252.h"
#include "common/Date.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "lookups/ArchivioRicerca.h"
#include "lookups/NormConForm.h"
#include "lookups/RisultatoModale.h"
#include "lookups/SpezzaNome.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/PosizioneFinestra.h"
#include "settings/TabXForm.h"

#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <climits>
#include <cstdio>

namespace bpx {

namespace {

// Width that SpezzaNome cuts the person's name to; the first part becomes the proposed description
// of a new account.
constexpr int kLarghezzaNome = 32;

// Whole number as the product reads one (32-bit); nullopt otherwise.
std::optional<long long> interoDaTesto(const std::string &testo) {
    // Blanks around the text are ignored, and values outside 32 bits are refused: " 42 " gives 42,
    // "3000000000" gives nullopt, "" gives nullopt.
    auto n = parseInteger(trim(testo));
    if (!n || *n < INT_MIN || *n > INT_MAX) return std::nullopt;
    return n;
}

// Pads with zeros to at least six characters and never cuts: 23 gives "000023", 1234567 stays
// "1234567".
std::string seiCifre(long long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06lld", n);
    return buf;
}

// These count characters through QString rather than bytes, so an accented letter takes one place;
// for example ultimi("C000123", 6) gives "000123".
std::string primi(const std::string &utf8, int n) { return QString::fromStdString(utf8).left(n).toStdString(); }
std::string ultimi(const std::string &utf8, int n) { return QString::fromStdString(utf8).right(n).toStdString(); }
std::string daA(const std::string &utf8, int da, int quanti) {
    return QString::fromStdString(utf8).mid(da, quanti).toStdString();
}

// Shows a text from its start: a name wider than its field shows its beginning, not its end.
void mostraDallInizio(QLineEdit *campo, const QString &testo) {
    // Setting the cursor to 0 after the text scrolls the field back to its start.
    campo->setText(testo);
    campo->setCursorPosition(0);
}

// The progressive amounts, as the product's account cards show them: "1.739,90".
QString importo(double valore) { return QString::fromStdString(formatNumber(valore, ",0.00")); }

} // namespace

// costruisci must run first, because the fields it creates are what the person code and
// Inizializzazione write into.
TContoForm::TContoForm(QWidget *owner, const std::string &codicePersona, TipoPersona tipo,
                       const std::string &codiceConto, TDataModuleBrinaPX &dataModule, const Clock &orologio)
    : QDialog(owner), m_codicePersona(codicePersona), m_tipo(tipo), m_parolaTipo(ParolaTipo(tipo)),
      m_codiceConto(codiceConto), m_dataModule(dataModule), m_orologio(orologio) {
    costruisci();
    mostraDallInizio(m_editCodice, QString::fromStdString(m_codicePersona));
    Inizializzazione();
}

TContoForm::~TContoForm() = default;

// The field is parented to the dialog, so Qt deletes it with the window.
QLineEdit *TContoForm::campoSolaLettura(const char *nome) {
    auto *e = new QLineEdit(this);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);   // Tab goes through what the user may change
    return e;
}

// Every widget gets a fixed geometry and an object name; the object names are what the position
// save and restore and any lookup by name go through.
void TContoForm::costruisci() {
    setObjectName("ContoForm");
    setWindowTitle("Conto");
    resize(417, 451);
    setFont(QFont("Tahoma", 8));

    // Helper for a fixed label, 17 pixels high, with a default width of 100.
    auto etichetta = [this](const char *nome, const char *testo, int x, int y, int w = 100) {
        auto *l = new QLabel(QString::fromUtf8(testo), this);
        l->setObjectName(nome);
        l->setGeometry(x, y, w, 17);
        return l;
    };
    // Each field button only moves focus to its field; autoDefault is off so a focused button
    // never takes over Enter, which stays with Ok.
    auto pulsanteCampo = [this](const char *nome, const char *testo, int y, QWidget *campo) {
        auto *b = new QPushButton(QString::fromUtf8(testo), this);
        b->setObjectName(nome);
        b->setGeometry(8, y, 97, 23);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, campo, [campo] { campo->setFocus(); });
        return b;
    };

    etichetta("LabelPersona", "Persona", 8, 12, 90);
    m_editCodice = campoSolaLettura("EditCodice");
    m_editCodice->setGeometry(112, 8, 120, 21);
    m_editRagSoc = campoSolaLettura("EditRagSoc");
    m_editRagSoc->setGeometry(112, 34, 289, 21);
    m_editRagSoc->setMaxLength(64);
    QFont grassetto = m_editRagSoc->font();
    grassetto.setBold(true);
    m_editRagSoc->setFont(grassetto);

    m_comboMastroConto = new QComboBox(this);
    m_comboMastroConto->setObjectName("ComboMastroConto");
    m_comboMastroConto->setEditable(false);
    m_comboMastroConto->setGeometry(112, 72, 289, 21);
    pulsanteCampo("ButtonMastroConto", "Mastro e Conto", 71, m_comboMastroConto);

    m_editSottoconto = new QLineEdit(this);
    m_editSottoconto->setObjectName("EditSottoconto");
    m_editSottoconto->setMaxLength(11);
    m_editSottoconto->setGeometry(112, 104, 120, 21);
    pulsanteCampo("ButtonSottoconto", "Sottoconto", 103, m_editSottoconto);

    m_editDescrizione = new QLineEdit(this);
    m_editDescrizione->setObjectName("EditDescrizione");
    m_editDescrizione->setGeometry(112, 136, 289, 21);
    pulsanteCampo("ButtonDescrizione", "Descrizione", 135, m_editDescrizione);

    etichetta("LabelNatura", "Natura", 8, 172);
    m_editNatura = campoSolaLettura("EditNatura");
    m_editNatura->setGeometry(112, 168, 60, 21);

    etichetta("LabelProgressivi", "Progressivi:", 8, 212);
    etichetta("LabelDare", "Dare", 112, 212);
    etichetta("LabelAvere", "Avere", 262, 212);
    // One row per pair of progressive amounts: the loop stores each new Dare and Avere field
    // through the member pointers, placing the rows at y 234, 262 and 290.
    const struct {
        const char *etichetta, *testo;
        QLineEdit **dare, **avere;
        const char *nomeDare, *nomeAvere;
    } righe[] = {
        {"LabelAnnoPrecedente", "Anno precedente:", &m_editTotaleAPDare, &m_editTotaleAPAvere, "EditTotaleAPDare",
         "EditTotaleAPAvere"},
        {"LabelAnnoInCorso", "Anno in corso:", &m_editProgrDare, &m_editProgrAvere, "EditProgrDare",
         "EditProgrAvere"},
        {"LabelSaldoApertura", "Saldo apertura:", &m_editSaldoAperturaDare, &m_editSaldoAperturaAvere,
         "EditSaldoAperturaDare", "EditSaldoAperturaAvere"},
    };
    int y = 234;
    for (const auto &r : righe) {
        etichetta(r.etichetta, r.testo, 8, y + 2);
        *r.dare = campoSolaLettura(r.nomeDare);
        (*r.dare)->setGeometry(112, y, 140, 21);
        (*r.dare)->setAlignment(Qt::AlignRight);
        *r.avere = campoSolaLettura(r.nomeAvere);
        (*r.avere)->setGeometry(262, y, 140, 21);
        (*r.avere)->setAlignment(Qt::AlignRight);
        y += 28;
    }

    etichetta("LabelUltimoAgg", "Ultimo agg.", 8, 332);
    m_editDataUltimoAgg = campoSolaLettura("EditDataUltimoAggiornamento");
    m_editDataUltimoAgg->setGeometry(112, 328, 100, 21);

    m_buttonOk = new QPushButton("Ok", this);
    m_buttonOk->setObjectName("ButtonOk");
    m_buttonOk->setGeometry(236, 384, 75, 25);
    m_buttonOk->setDefault(true);
    ui::setRoleName(m_buttonOk, "OK");
    m_buttonCancel = new QPushButton("Annulla", this);
    m_buttonCancel->setObjectName("ButtonCancel");
    ui::setRoleName(m_buttonCancel, "Cancel");
    m_buttonCancel->setGeometry(322, 384, 75, 25);
    m_buttonCancel->setAutoDefault(false);
    // When posting throws while the table is in edit or insert state, the pending change is
    // cancelled so the cursor is back in browse, and the dialog stays open for another try.
    connect(m_buttonOk, &QPushButton::clicked, this, [this] {
        try {
            ButtonOkClick();
        } catch (const std::exception &e) {
            // Database errors on posting: shown, and the window stays open.
            if (m_tabPConti && m_tabPConti->isOpen() && m_tabPConti->state() != tables::TableState::Browse)
                m_tabPConti->cancel();
            ui::showError(e.what());
        }
    });
    // Cancel goes through done so that the window's position is still saved.
    connect(m_buttonCancel, &QPushButton::clicked, this, [this] { done(comeIntero(RisultatoModale::Annulla)); });

    // Tab runs from group and account, through sub-account and description, to Ok and Cancel,
    // skipping the read-only fields.
    setTabOrder(m_comboMastroConto, m_editSottoconto);
    setTabOrder(m_editSottoconto, m_editDescrizione);
    setTabOrder(m_editDescrizione, m_buttonOk);
    setTabOrder(m_buttonOk, m_buttonCancel);
}

// Opens PCONTI and DITTE under LavoroDir; a failure is shown and leaves that table closed, and
// every later step checks isOpen, so the window still opens. It then fills the combo, loads or
// proposes the account, and restores the saved position last.
void TContoForm::Inizializzazione() {
    TTabXForm &store = m_dataModule.TabX();
    const std::string lavoro = store.GetV("LavoroDir");

    const std::string icona = joinPath(store.programDir(), "Grafica/PCONTI.ICO");
    if (fileExists(icona)) setWindowIcon(QIcon(QString::fromStdString(icona)));

    mostraDallInizio(m_editRagSoc, QString::fromStdString(leggiRagioneSociale()));

    // The primary index is selected so that findKey searches by Codice; the description field's
    // length limit follows the table's Descrizione size when that size is known.
    m_tabPConti = std::make_unique<tables::Table>(joinPath(lavoro, "PCONTI"), "PCONTI.DB");
    try {
        m_tabPConti->open();
        m_tabPConti->setIndexName({});
        const tables::TableDef &def = m_tabPConti->definition();
        for (const auto &f : def.fields)
            if (f.name == "Descrizione" && f.size > 0) m_editDescrizione->setMaxLength(f.size);
    } catch (const Error &) {
        if (m_tabPConti->isOpen()) m_tabPConti->close();
        ui::showError("Errore durante la connessione all'archivio dei conti");
    }
    m_tabDitte = std::make_unique<tables::Table>(joinPath(lavoro, "INITAB\\DITTE"), "DITTE.DB");
    try {
        m_tabDitte->open();
    } catch (const Error &) {
        if (m_tabDitte->isOpen()) m_tabDitte->close();
        ui::showError("Errore durante la connessione all'archivio delle impostazioni ditta");
    }

    // The combo gets an empty first item, then up to five group codes from the firm record with
    // CodiceDitta 1 (MastroClienti1..5 or MastroFornitori1..5). Only codes the chart has are
    // listed, as "code - description". ValoreChiave turns "1" into the key field's type; when it
    // cannot, the combo keeps no items.
    if (m_tabDitte->isOpen()) {
        auto uno = ValoreChiave(m_tabDitte->fieldByName("CodiceDitta").type(), "1");
        if (uno && m_tabDitte->locate("CodiceDitta", *uno)) {
            m_comboMastroConto->addItem(QString());
            const std::string prefisso = cliente() ? "MastroClienti" : "MastroFornitori";
            for (int i = 1; i <= 5; ++i) {
                const std::string codice = trim(m_tabDitte->fieldByName(prefisso + std::to_string(i)).asString());
                if (codice.empty() || !m_tabPConti->isOpen() || !m_tabPConti->findKey({codice})) continue;
                const std::string voce = codice + " - " + m_tabPConti->fieldByName("Descrizione").asString();
                m_comboMastroConto->addItem(QString::fromStdString(voce));
            }
        }
    }

    if (m_tabPConti->isOpen()) {
        // Only a normalised code of 11 characters that the chart holds loads an existing account.
        // "01005000023" present loads it, while "01005******" is also 11 characters but fails the
        // search, so a new account is proposed instead.
        const std::string normalizzato = TNormConForm(m_dataModule).NormConto(m_codiceConto).Testo();
        if (QString::fromStdString(normalizzato).size() == LunghezzaCodiceSottoconto &&
            m_tabPConti->findKey({normalizzato})) {
            m_codiceConto = normalizzato;
            CaricaInfoPConti();
            // The first five characters are group plus account; the combo item starting with them
            // is selected, else index 0, the empty item when one was added.
            const QString mc = QString::fromStdString(normalizzato).left(5);
            int scelta = 0;
            for (int i = 0; i < m_comboMastroConto->count(); ++i)
                if (!m_comboMastroConto->itemText(i).isEmpty() && m_comboMastroConto->itemText(i).left(5) == mc) {
                    scelta = i;
                    break;
                }
            if (m_comboMastroConto->count() > 0) m_comboMastroConto->setCurrentIndex(scelta);
        } else {
            preparaNuovoConto();
        }
    }

    // The position is restored per user under the Conto situation, after the fields are filled.
    RipristinaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::Conto),
                        store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
}

// The person's name; empty when there is no such person (a code longer than the column included).
std::string TContoForm::leggiRagioneSociale() {
    // The table depends on whether the person is a client or a supplier. The code is passed as a
    // query parameter, and only the first row's RAGSOC is used, with accents turned into
    // apostrophes.
    const char *tabella = cliente() ? "CLIENTI" : "FORNITO";
    if (!m_dataModule.EntraNellaColonna(tabella, "CODICE", m_codicePersona)) return {};
    firebird::Query &q = m_dataModule.QueryAux1();
    q.close();
    q.clearSql();
    q.addLine(std::string("SELECT RAGSOC FROM ") + tabella);
    q.addLine("WHERE CODICE = :CODICE");
    q.setParam("CODICE", m_codicePersona);
    q.open();
    const std::string ragSoc = q.eof() ? std::string() : accentsToApostrophe(q.fieldByName("RAGSOC").asString());
    q.close();
    return ragSoc;
}

// Proposes a sub-account. When the account code reads as a whole number, it uses the last six
// characters of the person code as six digits, or the account number when those are not numeric:
// account "23" with person "ROSSI" gives "000023". Otherwise it fills the person's tail as a
// segment, so "AB12" gives "AB12__".
void TContoForm::preparaNuovoConto() {
    const std::string persona = ultimi(m_codicePersona, LarghezzaSottoconto);
    std::string sottoconto;
    if (auto numeroConto = interoDaTesto(m_codiceConto)) {
        auto numeroPersona = interoDaTesto(persona);
        sottoconto = seiCifre(numeroPersona ? *numeroPersona : *numeroConto);
    } else {
        sottoconto = RiempiSegmento(persona, LarghezzaSottoconto);
    }
    mostraDallInizio(m_editSottoconto, QString::fromStdString(sottoconto));
    mostraDallInizio(m_editDescrizione, QString::fromStdString(SpezzaNome(m_editRagSoc->text().toStdString(),
                                                                          kLarghezzaNome).first));
    mostraDallInizio(m_editNatura, cliente() ? "PA" : "PP");
    mostraDallInizio(m_editDataUltimoAgg, QString::fromStdString(m_orologio.today().toItalian()));
    for (QLineEdit *e : {m_editTotaleAPDare, m_editTotaleAPAvere, m_editProgrDare, m_editProgrAvere,
                         m_editSaldoAperturaDare, m_editSaldoAperturaAvere})
        mostraDallInizio(e, importo(0));
}

// Reads the record the chart's cursor is on, so callers position the cursor first.
void TContoForm::CaricaInfoPConti() {
    tables::Table &t = *m_tabPConti;
    auto testo = [&t](const char *campo) { return QString::fromStdString(t.fieldByName(campo).asString()); };
    mostraDallInizio(m_editSottoconto, testo("SottoConto"));
    mostraDallInizio(m_editDescrizione, testo("Descrizione"));
    mostraDallInizio(m_editNatura, testo("Natura"));
    const std::pair<QLineEdit *, const char *> importi[] = {
        {m_editTotaleAPDare, "TotaleAPDare"},           {m_editTotaleAPAvere, "TotaleAPAvere"},
        {m_editProgrDare, "ProgrDare"},                 {m_editProgrAvere, "ProgrAvere"},
        {m_editSaldoAperturaDare, "SaldoAperturaDare"}, {m_editSaldoAperturaAvere, "SaldoAperturaAvere"}};
    for (const auto &[campo, nome] : importi) mostraDallInizio(campo, importo(t.fieldByName(nome).asFloat()));
    mostraDallInizio(m_editDataUltimoAgg, testo("DataUltimoAggiornamento"));
}

// A successful findKey also moves the cursor onto the record found.
bool TContoForm::esisteNelPiano(const std::string &codice) { return m_tabPConti->findKey({codice}); }

// On yes the cursor, the fields and m_codiceConto all move to the existing account, so the next Ok
// updates it. On no nothing changes and the window stays open.
void TContoForm::caricaEsistente(const std::string &codice) {
    if (ui::confirmYesNo("Attenzione: impossibile creare il conto impostato perchè esistente. "
                         "Carico il conto esistente?")) {
        m_tabPConti->findKey({codice});
        CaricaInfoPConti();
        m_codiceConto = codice;
    }
}

// Writes a sub-account record (Tipo 3) with zero amounts, today's date and Natura PA or PP.
// m_codiceConto is set only after post succeeds, so a failing post leaves it unchanged.
void TContoForm::creaNuovoConto(const bpx::CodiceConto &codice) {
    tables::Table &t = *m_tabPConti;
    t.append();
    t.fieldByName("Codice").setString(codice.Testo());
    t.fieldByName("Mastro").setString(codice.Mastro());
    t.fieldByName("Conto").setString(codice.Conto());
    t.fieldByName("Tipo").setInteger(static_cast<int>(LivelloConto::Sottoconto));
    t.fieldByName("Descrizione").setString(m_editDescrizione->text().toStdString());
    t.fieldByName("SottoConto").setString(m_editSottoconto->text().toStdString());
    t.fieldByName("Natura").setString(cliente() ? "PA" : "PP");
    t.fieldByName("DataUltimoAggiornamento").setDate(m_orologio.today());
    for (const char *campo : {"ProgrDare", "ProgrAvere", "TotaleAPDare", "TotaleAPAvere", "SaldoAperturaDare",
                              "SaldoAperturaAvere"})
        t.fieldByName(campo).setFloat(0);
    t.post();
    m_codiceConto = codice.Testo();
}

// The combo text is "code - description", so its first five characters are group and account; the
// empty item gives an empty mc and the incomplete-data warning.
void TContoForm::ButtonOkClick() {
    const std::string mc = primi(m_comboMastroConto->currentText().toStdString(), 5);
    std::string sottoconto = m_editSottoconto->text().toStdString();
    if (mc.empty() || sottoconto.empty()) {
        ui::showWarning("Attenzione: dati incompleti per creare un nuovo conto associato al " + m_parolaTipo);
        return;
    }
    if (!m_tabPConti || !m_tabPConti->isOpen()) {
        ui::showError("Errore durante la connessione all'archivio dei conti");
        return;
    }
    // Blanks and dots separate the levels of a typed code, so a sub-account holding them could never be
    // reached by the normalisation; a longer one would give a code of more than 11 characters.
    if (sottoconto.find_first_of(" .") != std::string::npos) {
        ui::showWarning("Attenzione: il sottoconto non può contenere spazi o punti");
        return;
    }
    // "23" becomes "000023" and "AB" becomes "AB____"; "1234567" is left at seven characters and
    // refused just below.
    sottoconto = RiempiSegmento(sottoconto, LarghezzaSottoconto);
    if (QString::fromStdString(sottoconto).size() > LarghezzaSottoconto) {
        ui::showWarning("Attenzione: il sottoconto non può superare i 6 caratteri");
        return;
    }
    // For example "01005" and "000023" make "01005000023".
    const std::string nuovo = mc + sottoconto;
    // Cut by position, as the chart's Mastro and Conto fields are filled.
    const bpx::CodiceConto codiceNuovo(daA(nuovo, 0, LarghezzaMastro), daA(nuovo, LarghezzaMastro, LarghezzaConto),
                                       daA(nuovo, LarghezzaMastro + LarghezzaConto, LarghezzaSottoconto));

    // A different account was loaded. Answering no closes with Ok and writes nothing; answering
    // yes loads the new code if it exists, or creates it and closes.
    if (!m_codiceConto.empty() && m_codiceConto != nuovo) {
        if (!ui::confirmYesNo("Abbandono il conto " + m_codiceConto + " e creo il " + nuovo + " a " +
                              "cui collegare il " + m_parolaTipo + "?")) {
            done(comeIntero(RisultatoModale::Ok));
            return;
        }
        if (esisteNelPiano(nuovo)) {
            caricaEsistente(nuovo);
            return;
        }
        creaNuovoConto(codiceNuovo);
        done(comeIntero(RisultatoModale::Ok));
        return;
    }

    tables::Table &t = *m_tabPConti;
    // True only when the cursor is still on the loaded account. Here nuovo equals m_codiceConto or
    // nothing was loaded, so only description and date are written and a sub-account edit has no
    // effect.
    const bool suRecordCorrente = !m_codiceConto.empty() && !t.isEmpty() && !t.eof() &&
                                  t.fieldByName("Codice").asString() == m_codiceConto;
    if (suRecordCorrente) {
        t.edit();
        t.fieldByName("Descrizione").setString(m_editDescrizione->text().toStdString());
        t.fieldByName("DataUltimoAggiornamento").setDate(m_orologio.today());
        t.post();
        done(comeIntero(RisultatoModale::Ok));
        return;
    }
    // No account was loaded, or the cursor is no longer on it: an existing code is offered for
    // loading before a new one is created.
    if (esisteNelPiano(nuovo)) {
        caricaEsistente(nuovo);
        return;
    }
    if (ui::confirmYesNo("Creo un nuovo conto e aggiorno la scheda " + m_parolaTipo + "?")) {
        creaNuovoConto(codiceNuovo);
        done(comeIntero(RisultatoModale::Ok));
    }
}

// Guarded by a flag so that closing more than once saves the position only once; a failure to save
// is shown, and the dialog closes anyway.
void TContoForm::done(int risultato) {
    if (!m_posizioneSalvata) {
        m_posizioneSalvata = true;
        try {
            TTabXForm &store = m_dataModule.TabX();
            SalvaPosizione(this, store.GetNumUser(), static_cast<int>(TDataModuleBrinaPX::Situazione::Conto),
                           store.IBDatabase1(), TDataModuleBrinaPX::CodiceProgetto);
        } catch (const std::exception &e) {
            ui::showError(e.what());
        }
    }
    QDialog::done(risultato);
}

// Escape and the close box also end through done with Annulla, so the position is saved.
void TContoForm::reject() { done(comeIntero(RisultatoModale::Annulla)); }

} // namespace bpx
