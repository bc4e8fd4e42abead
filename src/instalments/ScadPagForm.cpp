// The schedule editor works on TabScadTmp, a working table of its own under the temporary folder (taken
// with the free-table rule, a numbered copy when another editor holds it), shown by a grid with its own
// cursor. The row editors hold the user's changes until they are posted: by "&Memorizza", by moving to
// another row, by adding a row or by saving; a row is posted only when its firm's bank exists.
#include "instalments/ScadPagForm.h"

#include "common/Cp1252.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "instalments/AggiornamentoScadenzario.h"
#include "instalments/BancheDitta.h"
#include "instalments/CalcoloRate.h"
#include "instalments/ImpostazioniScadenzario.h"
#include "instalments/RicercaVortel.h"
#include "instalments/TabScadTmp.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumns.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"
#include "settings/TabelleLavoro.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <climits>
#include <exception>

namespace bpx {

namespace {

// Kept under SCADTMP in the working folder and released under this name by the destructor.
constexpr const char *kNomeLock = "LOCK.DB";
// Base name of the working table; m_nomeBaseTabScadTmp keeps the name the destructor releases.
constexpr const char *kNomeTabScadTmp = "TABSCAD.DB";
// Modal result of both closing buttons (and of the title bar): cancelled.
constexpr int kAnnullato = 2;

// True only for Ok; Cancel or closing the box counts as a refusal.
bool conferma(const std::string &testo) {
    return ui::messageBox(testo, ui::BoxKind::Confirmation, ui::Buttons::OkCancel) == ui::Answer::Ok;
}

// UTF-8 std::string to QString and back; every text of the window passes through these two.
QString q(const std::string &utf8) { return QString::fromStdString(utf8); }
std::string s(const QString &testo) { return testo.toStdString(); }

// An amount with more decimals than its document allows.
std::string MessaggioDecimali(bool euro, const std::string &importo) {
    // For example, euro true and "1,234" give "Importo 1,234 non valido: un documento in euro
    // ammette al massimo 2 decimali".
    return "Importo " + importo + " non valido: " +
           (euro ? std::string("un documento in euro ammette al massimo 2 decimali")
                 : std::string("un documento in lire non ammette decimali"));
}

// Header boxes take focus only by click, so Tab moves among the row editors and buttons, not
// through them.
QLineEdit *campoSolaLettura(QWidget *finestra, const char *nome, int larghezza) {
    auto *e = new QLineEdit(finestra);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    if (larghezza > 0) e->setFixedWidth(larghezza);
    return e;
}

QLabel *etichetta(QWidget *finestra, const char *testo) { return new QLabel(QString::fromUtf8(testo), finestra); }

QPushButton *pulsante(QWidget *finestra, const char *nome, const char *testo) {
    auto *b = new QPushButton(QString::fromUtf8(testo), finestra);
    b->setObjectName(nome);
    // No button becomes the dialog's default when focused, so Enter in an editor never clicks one.
    b->setAutoDefault(false);
    return b;
}

// The whole number of a text, as the editors' integer fields read one.
std::optional<long long> interoCampo(const std::string &testo) {
    // Blanks are trimmed and the value must fit a 16-bit short: " 12 " gives 12, "40000" or "abc"
    // give no value.
    const auto n = parseInteger(trim(testo));
    if (!n || *n < SHRT_MIN || *n > SHRT_MAX) return std::nullopt;
    return n;
}

} // namespace

// Order matters: m_lavoroDir is read first because MostraPagamento and the setting read use it;
// costruisci makes the table object, model and grid that CaricaTabScadTmp fills; MostraDocumento
// builds the document and sets m_pagamento, which MostraDecorrenza reads; the editors are enabled
// only once the rows are known.
TScadPagForm::TScadPagForm(QWidget *owner, TDataModuleBrinaPX &dataModule, const std::string &linea,
                           const std::string &id)
    : QDialog(owner), m_dataModule(dataModule), m_libreriaVortel(PercorsoLibreriaVortel()) {
    m_lavoroDir = m_dataModule.TabX().GetV("LavoroDir");
    costruisci();
    MostraDocumento(linea, id);
    MostraDecorrenza();
    LeggiClienteAlternativo();
    ApriLock();
    CaricaTabScadTmp();
    AbilitaEditori(!m_tabScadTmp->isEmpty());
    ApplicaFormatiEuro();
}

TScadPagForm::~TScadPagForm() {
    // The grid's model reads through the working table: it goes first.
    if (m_griglia) m_griglia->setTableModel(nullptr);
    // The model is not deleted by Qt here but by hand, after the grid has let go of it.
    delete m_modello;
    m_modello = nullptr;
    // Each table is released only when it was created, the working table before the lock.
    if (m_tabScadTmp) RilasciaTabella(*m_tabScadTmp, m_nomeBaseTabScadTmp);
    if (m_lock) RilasciaTabella(*m_lock, kNomeLock);
}

// Valid only after ApriLock, which the constructor calls.
const tables::Table &TScadPagForm::TabellaLock() const { return *m_lock; }

// Every button and grid handler but one runs through here, so a thrown std::exception ends as an
// error box instead of leaving the Qt slot; other exception types are not caught.
template <typename F> void TScadPagForm::azione(F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        ui::showError(e.what());
    }
}

// The header must be built before the row editors: it creates the header's bank box and label that
// CostruisciEditoriRiga places in the same grid cell.
void TScadPagForm::costruisci() {
    setObjectName("ScadPagForm");
    setFont(QFont("Tahoma", 8));
    resize(880, 600);
    auto *principale = new QVBoxLayout(this);
    CostruisciTestata(principale);
    CostruisciEditoriRiga(principale);
    CostruisciGriglia(principale);
    CostruisciPulsanti(principale);
}

// The document's header, read-only: date and number, kind, person, term, bank, totals and start date.
void TScadPagForm::CostruisciTestata(QVBoxLayout *principale) {
    // A width of 0 leaves the box to stretch with its column.
    auto sola = [this](const char *nome, int larghezza = 0) { return campoSolaLettura(this, nome, larghezza); };
    auto *testata = new QGridLayout;
    principale->addLayout(testata);

    m_editDataDocumento = sola("EditDataDocumento", 90);
    m_editNDocumento = sola("EditNDocumento", 110);
    testata->addWidget(etichetta(this, "Data Doc."), 0, 0);
    testata->addWidget(m_editDataDocumento, 0, 1);
    testata->addWidget(etichetta(this, "N. Doc."), 0, 2);
    testata->addWidget(m_editNDocumento, 0, 3);
    m_tipoDocumento = new QGroupBox("Tipo Documento", this);
    m_tipoDocumento->setObjectName("RadioGroupTipoDoc");
    auto *tipi = new QHBoxLayout(m_tipoDocumento);
    m_radioFattura = new QRadioButton("Fattura", m_tipoDocumento);
    m_radioFattura->setObjectName("RadioFattura");
    m_radioNotaCredito = new QRadioButton("Nota di cred.", m_tipoDocumento);
    m_radioNotaCredito->setObjectName("RadioNotaCredito");
    tipi->addWidget(m_radioFattura);
    tipi->addWidget(m_radioNotaCredito);
    // The kind group spans two rows and two columns at the header's right.
    testata->addWidget(m_tipoDocumento, 0, 4, 2, 2);

    m_buttonPersona = pulsante(this, "ButtonPersona", "Cliente");
    m_editCodicePersona = sola("EditCodicePersona", 90);
    m_editRagSoc = sola("EditRagSoc");
    testata->addWidget(m_buttonPersona, 1, 0);
    testata->addWidget(m_editCodicePersona, 1, 1);
    testata->addWidget(m_editRagSoc, 1, 2, 1, 2);
    m_labelAlternativo = new QLabel("CLIENTE SCADENZA ALTERNATIVO", this);
    m_labelAlternativo->setObjectName("LabelClienteAlternativo");
    m_labelAlternativo->setStyleSheet("QLabel { background-color: yellow; font-weight: bold; }");
    // Hidden until LeggiClienteAlternativo decides to show it.
    m_labelAlternativo->hide();
    testata->addWidget(m_labelAlternativo, 2, 2, 1, 2);

    // A code with its description, on one row of the header.
    auto codiceEDescrizione = [&](int riga, const char *testo, QLineEdit *&codice, const char *nomeCodice,
                                  QLineEdit *&descrizione, const char *nomeDescrizione) {
        codice = sola(nomeCodice, 90);
        descrizione = sola(nomeDescrizione);
        testata->addWidget(etichetta(this, testo), riga, 0);
        testata->addWidget(codice, riga, 1);
        testata->addWidget(descrizione, riga, 2, 1, 2);
    };
    codiceEDescrizione(3, "Pagamento", m_editPagamento, "EditPagamento", m_editDescrizionePagamento,
                       "EditDescrizionePagamento");
    codiceEDescrizione(4, "Tipo Pag.", m_editTipoPagamento, "EditTipoPagamento", m_editDescrizioneTipoPagamento,
                       "EditDescrizioneTipoPagamento");
    codiceEDescrizione(5, "Banca", m_editCodiceBanca, "EditCodiceBanca", m_editBanca, "EditBanca");
    m_editAbi = sola("EditAbi", 60);
    m_editCab = sola("EditCab", 60);
    m_editNContoCorrente = sola("EditNContoCorrente", 120);
    auto *coordinate = new QHBoxLayout;
    coordinate->addWidget(etichetta(this, "ABI"));
    coordinate->addWidget(m_editAbi);
    coordinate->addWidget(etichetta(this, "CAB"));
    coordinate->addWidget(m_editCab);
    coordinate->addWidget(etichetta(this, "C/C"));
    coordinate->addWidget(m_editNContoCorrente);
    coordinate->addStretch();
    testata->addLayout(coordinate, 6, 1, 1, 3);

    m_editTotaleDocumento = sola("EditTotaleDocumento", 110);
    m_editTotaleDocumento->setAlignment(Qt::AlignRight);
    m_editTotaleIva = sola("EditTotaleIva", 110);
    m_editTotaleIva->setAlignment(Qt::AlignRight);
    m_editDecorrenza = sola("EditDecorrenza", 90);
    testata->addWidget(etichetta(this, "Tot. Documento"), 3, 4);
    testata->addWidget(m_editTotaleDocumento, 3, 5);
    testata->addWidget(etichetta(this, "Tot. IVA"), 4, 4);
    testata->addWidget(m_editTotaleIva, 4, 5);
    testata->addWidget(etichetta(this, "Dec.Pag"), 5, 4);
    testata->addWidget(m_editDecorrenza, 5, 5);
    // Placed among the row editors: the header's bank shows where the row's shows when there is no row.
    m_editNsBancaTestata = sola("EditNsBancaTestata", 60);
    m_labelNsBancaTestata = new QLabel(this);
    m_labelNsBancaTestata->setObjectName("LabelNsBancaTestata");
}

// The editors of the current row, each marking the row as changed, and the buttons that focus them.
void TScadPagForm::CostruisciEditoriRiga(QVBoxLayout *principale) {
    auto *righe = new QGridLayout;
    principale->addLayout(righe);
    // Every text change marks the row as changed, including the setText calls of CaricaEditori,
    // which Modificato ignores through m_caricamento.
    auto modificabile = [this](const char *nome, int larghezza) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        if (larghezza > 0) e->setFixedWidth(larghezza);
        connect(e, &QLineEdit::textChanged, this, [this] { Modificato(); });
        return e;
    };
    auto casella = [this](const char *nome, const char *testo) {
        auto *c = new QCheckBox(QString::fromUtf8(testo), this);
        c->setObjectName(nome);
        connect(c, &QCheckBox::toggled, this, [this] { Modificato(); });
        return c;
    };
    // The note box gets no fixed width, so it can span its five columns.
    m_editNRata = modificabile("DBEditNRata", 50);
    m_editDataScadenza = modificabile("DBEditDataScadenza", 90);
    m_editImporto = modificabile("DBEditImporto", 110);
    m_editImporto->setAlignment(Qt::AlignRight);
    m_editNote = modificabile("DBEditNote", 0);
    m_editNsBanca = modificabile("DBEditCodiceNSBanca", 60);
    m_checkEmessa = casella("DBCheckBoxEmessaRichPagamento", "Emes.Ric.Pag.");
    m_checkPagato = casella("DBCheckBoxPagato", "Pagato");
    m_checkContabilizzato = casella("DBCheckBoxContabilizzato", "Contab.");
    m_labelNsBanca = new QLabel(this);
    m_labelNsBanca->setObjectName("LabelNsBanca");

    auto *buttonNRata = pulsante(this, "ButtonNRata", "NRata");
    auto *buttonData = pulsante(this, "ButtonDataScad", "Data Scad.");
    auto *buttonImporto = pulsante(this, "ButtonImporto", "Importo");
    auto *buttonNote = pulsante(this, "ButtonNote", "Note");
    connect(buttonNRata, &QPushButton::clicked, m_editNRata, [this] { m_editNRata->setFocus(); });
    connect(buttonData, &QPushButton::clicked, m_editDataScadenza, [this] { m_editDataScadenza->setFocus(); });
    connect(buttonImporto, &QPushButton::clicked, m_editImporto, [this] { m_editImporto->setFocus(); });
    connect(buttonNote, &QPushButton::clicked, m_editNote, [this] { m_editNote->setFocus(); });
    m_buttonNsBanca = pulsante(this, "ButtonNsBanca", "Ns. &Banca");
    // The search may throw; azione turns that into an error box.
    connect(m_buttonNsBanca, &QPushButton::clicked, this, [this] { azione([this] { ButtonNsBancaClick(); }); });
    // Leaving the bound bank box checks the code at once, as the post will.
    connect(m_editNsBanca, &QLineEdit::editingFinished, this, [this] {
        // Checked only while a change is pending; m_verificaInCorso stops a second check while the
        // error message is up, since it takes the focus away from the box.
        if (!m_inModifica || m_verificaInCorso) return;
        azione([this] {
            // A wrong code keeps the focus in the box so it can be corrected.
            if (!VerificaNsBanca(m_editNsBanca, m_labelNsBanca)) m_editNsBanca->setFocus();
        });
    });

    righe->addWidget(buttonNRata, 0, 0);
    righe->addWidget(m_editNRata, 0, 1);
    righe->addWidget(buttonData, 0, 2);
    righe->addWidget(m_editDataScadenza, 0, 3);
    righe->addWidget(buttonImporto, 0, 4);
    righe->addWidget(m_editImporto, 0, 5);
    righe->addWidget(m_checkEmessa, 0, 6);
    righe->addWidget(m_checkPagato, 0, 7);
    righe->addWidget(m_checkContabilizzato, 0, 8);
    righe->addWidget(buttonNote, 1, 0);
    righe->addWidget(m_editNote, 1, 1, 1, 5);
    righe->addWidget(m_buttonNsBanca, 1, 6);
    // The header's firm's bank and the row's bound box share a place: one shows while the other hides.
    righe->addWidget(m_editNsBanca, 1, 7);
    // AbilitaEditori shows one of the two boxes in this cell and hides the other; the labels
    // beside them are toggled the same way.
    righe->addWidget(m_editNsBancaTestata, 1, 7);
    righe->addWidget(m_labelNsBanca, 1, 8);
    righe->addWidget(m_labelNsBancaTestata, 1, 8);
}

// The grid over TabScadTmp; moving to another row posts the one left.
void TScadPagForm::CostruisciGriglia(QVBoxLayout *principale) {
    // The table object exists before any file: CaricaTabScadTmp later gives it its folder and
    // name.
    m_tabScadTmp = std::make_unique<tables::Table>();
    // The model keeps a raw pointer to the table, so the destructor deletes the model before the
    // table goes.
    m_modello = new ModelloTabScadTmp(m_tabScadTmp.get(), this);
    m_griglia = new ui::DataGrid(this);
    m_griglia->setObjectName("DBGridScadenze");
    principale->addWidget(m_griglia, 1);
    // Each grid move goes to RigaCambiata, which may refuse it and put the grid back.
    connect(m_griglia, &ui::DataGrid::recordChanged, this, [this] { azione([this] { RigaCambiata(); }); });
}

// The row buttons, and the two that close the window with or without saving.
void TScadPagForm::CostruisciPulsanti(QVBoxLayout *principale) {
    auto *pulsanti = new QHBoxLayout;
    principale->addLayout(pulsanti);
    m_buttonGenera = pulsante(this, "ButtonGenera", "&GENERA scadenze");
    m_buttonNuovo = pulsante(this, "ButtonNuovo", "&Nuovo");
    m_buttonElimina = pulsante(this, "ButtonElimina", "&Elimina");
    m_buttonAzzera = pulsante(this, "ButtonAzzera", "A&zzera tutto");
    m_buttonMemorizza = pulsante(this, "ButtonMemorizza", "&Memorizza");
    m_buttonAnnulla = pulsante(this, "ButtonAnnulla", "&Annulla");
    for (QPushButton *b : {m_buttonGenera, m_buttonNuovo, m_buttonElimina, m_buttonAzzera, m_buttonMemorizza,
                           m_buttonAnnulla})
        pulsanti->addWidget(b);
    auto *chiusura = new QHBoxLayout;
    principale->addLayout(chiusura);
    auto *chiudiCon = pulsante(this, "ButtonChiudiCon", "Chiudi &CON AGGIORNAMENTO scadenz.");
    auto *chiudiSenza = pulsante(this, "ButtonChiudiSenza", "Chiudi &SENZA AGGIORNAMENTO scadenz.");
    chiusura->addWidget(chiudiCon);
    chiusura->addStretch();
    chiusura->addWidget(chiudiSenza);

    connect(m_buttonGenera, &QPushButton::clicked, this, [this] { azione([this] { ButtonGeneraClick(); }); });
    connect(m_buttonNuovo, &QPushButton::clicked, this, [this] { azione([this] { ButtonNuovoClick(); }); });
    connect(m_buttonElimina, &QPushButton::clicked, this, [this] { azione([this] { ButtonEliminaClick(); }); });
    connect(m_buttonAzzera, &QPushButton::clicked, this, [this] { azione([this] { ButtonAzzeraClick(); }); });
    connect(m_buttonMemorizza, &QPushButton::clicked, this, [this] { azione([this] { ButtonMemorizzaClick(); }); });
    connect(m_buttonAnnulla, &QPushButton::clicked, this, [this] { azione([this] { ButtonAnnullaClick(); }); });
    connect(chiudiCon, &QPushButton::clicked, this, [this] { azione([this] { ButtonChiudiConClick(); }); });
    // Not wrapped in azione: it only closes the window.
    connect(chiudiSenza, &QPushButton::clicked, this, [this] { ButtonChiudiSenzaClick(); });
}

// Kind, caption and header of the document.
void TScadPagForm::MostraDocumento(const std::string &linea, const std::string &id) {
    TTabXForm &store = m_dataModule.TabX();
    // The icon of the documents, when the installation has it.
    const std::string icona = joinPath(store.programDir(), "Grafica/BRINADOC.ICO");
    // The icon is set only when the file is present under the program folder.
    if (fileExists(icona)) setWindowIcon(QIcon(q(icona)));

    m_documento = std::make_unique<DocumentoScadenze>(m_dataModule, linea, id);
    const TabelleGenere &g = Tabelle(genere());
    // The caption joins the kind's title and the firm's name.
    setWindowTitle(q(std::string(g.titolo) + store.GetDitta()));
    // The person button reads "Cliente" or "Fornitore" according to the kind.
    m_buttonPersona->setText(g.clienti ? "Cliente" : "Fornitore");
    // For order kinds the invoice/credit note choice is hidden, and the saving then sends "-1" as
    // its kind.
    m_tipoDocumento->setVisible(!g.ordine);
    MostraTestata();
}

// The start date: the stored one, else the one the payment term gives.
void TScadPagForm::MostraDecorrenza() {
    if (m_pagamento) {
        try {
            // With a term, the start date comes from the payment calculation on the document date
            // and the stored start date.
            m_decorrenza = CalcoloRate(*m_pagamento, Chiamante::EditorScadenze)
                               .Decorrenza(testata().dataDocumento, testata().decorrenzaPagamento);
        } catch (const ErroreDataRata &) {
            // The generation tells the user which term and day; the stored rows can still be edited.
            m_decorrenza = Date();
        }
    } else {
        const Date memorizzata = testata().decorrenzaPagamento;
        // 1 January 1900 counts as not set: such a stored date, or an empty one, shows the
        // document date instead.
        m_decorrenza = memorizzata.isEmpty() || memorizzata == Date::fromYmd(1900, 1, 1) ? testata().dataDocumento
                                                                                           : memorizzata;
    }
    m_editDecorrenza->setText(q(formatDate(m_decorrenza)));
}

void TScadPagForm::MostraTestata() {
    const TestataScadenze &t = testata();
    m_editDataDocumento->setText(q(formatDate(t.dataDocumento)));
    m_editNDocumento->setText(q(t.numeroDocumento));
    m_editCodicePersona->setText(q(t.codicePersona));
    m_editRagSoc->setText(q(accentsToApostrophe(t.ragSoc)));
    m_editRagSoc->setCursorPosition(0);
    // A tipoDoc other than 0 or 1 leaves both buttons unchecked.
    if (t.tipoDoc == 0) m_radioFattura->setChecked(true);
    else if (t.tipoDoc == 1) m_radioNotaCredito->setChecked(true);
    MostraPagamento();
    // A code of 0 shows an empty box.
    m_editCodiceBanca->setText(t.codiceBanca != 0 ? QString::number(t.codiceBanca) : QString());
    m_editBanca->setText(q(t.banca));
    m_editBanca->setCursorPosition(0);
    m_editAbi->setText(q(t.abi));
    m_editCab->setText(q(t.cab));
    m_editNContoCorrente->setText(q(t.nContoCorrente));
    m_editTotaleDocumento->setText(q(TestoImportoEditor(t.totaleDaPagare.Valore(), t.euro, false)));
    m_editTotaleIva->setText(q(TestoImportoEditor(t.totaleIva.Valore(), t.euro, false)));
    m_editNsBancaTestata->setText(t.nsBanca != 0 ? QString::number(t.nsBanca) : QString());
    // The label is filled only when the bank is found in BANCHE; otherwise it keeps its text.
    if (t.nsBanca != 0)
        if (const auto descrizione = DescrizioneBanca(m_dataModule, std::to_string(t.nsBanca)))
            m_labelNsBancaTestata->setText(q(*descrizione));
}

// The payment term and its type: both cleared when the code is not a term.
void TScadPagForm::MostraPagamento() {
    const TestataScadenze &t = testata();
    // The code is shown only when trovata is set, but the term is looked up either way.
    m_editPagamento->setText(t.trovata ? QString::number(t.pagamento) : QString());
    {
        // The archive lives only in this block; the term found is copied into m_pagamento.
        ArchivioPagamenti pagamenti(m_lavoroDir);
        if (const auto p = pagamenti.Cerca(t.pagamento)) m_pagamento = std::make_unique<Pagamento>(*p);
    }
    // Without a term the descriptions and the type stay empty, and generation will later refuse.
    if (!m_pagamento) return;
    m_editDescrizionePagamento->setText(q(m_pagamento->Descrizione));
    m_tipoPagamento = std::to_string(m_pagamento->TipoPagamento);
    m_editTipoPagamento->setText(q(m_tipoPagamento));
    tables::Table tipi(joinPath(m_lavoroDir, "INITAB/TIPIPAG"), "TIPIPAG.DB");
    tipi.open();
    tipi.setIndexName("");
    // A type missing from TIPIPAG leaves its description empty.
    if (tipi.findKey({static_cast<long long>(m_pagamento->TipoPagamento)}))
        m_editDescrizioneTipoPagamento->setText(q(tipi.fieldByName("Descrizione").asString()));
}

void TScadPagForm::LeggiClienteAlternativo() {
    m_clienteAlternativo = ImpostazioniScadenzario::Leggi(m_lavoroDir).clienteAlternativo;
    // Shown only when the setting is on, the header has a non-blank alternative code and the
    // document's kind is a customer one.
    const bool mostra = m_clienteAlternativo && !trim(testata().codicePersonaAlternativo).empty() &&
                        Tabelle(genere()).clienti;
    m_labelAlternativo->setVisible(mostra);
}

// The lock table is the window's own for its whole life: LOCK.DB, or a numbered copy when taken.
void TScadPagForm::ApriLock() {
    // Always under SCADTMP in the working folder, whatever TempDir says.
    const std::string cartella = joinPath(m_lavoroDir, "SCADTMP");
    m_lock = std::make_unique<tables::Table>(cartella, kNomeLock);
    // Any answer other than "exists and free" makes the table again before it is opened.
    if (VerificaTabellaLibera(*m_lock) != kEsisteLibera) {
        makeDirectories(cartella);
        tables::TableDef d;
        d.fields = {{"LOCK", tables::FieldType::String, 1}};
        m_lock->createTable(d);
    }
    m_lock->open(true);
}

void TScadPagForm::CaricaTabScadTmp() {
    TTabXForm &store = m_dataModule.TabX();
    // A blank TempDir falls back to SCADTMP in the working folder.
    std::string cartella = trim(store.GetV("TempDir"));
    if (cartella.empty()) cartella = joinPath(m_lavoroDir, "SCADTMP");
    m_nomeBaseTabScadTmp = kNomeTabScadTmp;
    tables::Table &t = *m_tabScadTmp;
    t.setDirectory(cartella);
    t.setFileName(m_nomeBaseTabScadTmp);
    // Always the current layout: a free table is made again.
    const std::string esito = VerificaTabellaLibera(t);
    if (esito == kEsisteLibera) t.deleteTable();
    makeDirectories(cartella);
    // Created from StrutturaTabScadTmp each time, then filled with the document's stored rows in
    // their order.
    t.createTable(StrutturaTabScadTmp());
    t.open(true);

    for (const RigaScadenza &r : m_documento->TabScadTmp()) AggiungiRigaTabScadTmp(t, r);
    // The cursor starts on the first row, which CaricaEditori then loads.
    t.first();

    // Each pair is a field of the table and its column caption.
    m_modello->setColumns({{"NRata", "NRata"},
                           {"DataScadenza", "Data Scad."},
                           {"Importo", "Importo"},
                           {"EmessaRichPagamento", "Emes.Ric.Pag."},
                           {"Pagato", "Pagato"},
                           {"Contabilizzato", "Contab."},
                           {"Note", "Note"},
                           {"CodiceNSBanca", "Ns.Banca"}});
    m_griglia->setTableModel(m_modello);
    m_griglia->horizontalHeader()->setStretchLastSection(true);
    // Column widths are fitted to the contents once, after the model is set.
    ui::ColumnFitter::of(m_griglia);
    CaricaEditori();
}

void TScadPagForm::ApplicaFormatiEuro() {
    // The model formats amounts by the document's currency; grid and editors are reloaded so that
    // both show it.
    m_modello->euro = testata().euro;
    AggiornaGriglia();
    CaricaEditori();
}

void TScadPagForm::AbilitaEditori(bool abilita) {
    // With this off, Modificato ignores changes, so the editors cannot mark a row.
    m_editoriAbilitati = abilita;
    m_buttonNsBanca->setEnabled(abilita);
    m_editNsBanca->setVisible(abilita);
    m_labelNsBanca->setVisible(abilita);
    // With no row, the header's bank takes the row's place in the shared cell.
    m_editNsBancaTestata->setVisible(!abilita);
    m_labelNsBancaTestata->setVisible(!abilita);
    for (QLineEdit *e : {m_editNRata, m_editDataScadenza, m_editImporto, m_editNote, m_editNsBanca})
        e->setReadOnly(!abilita);
    for (QCheckBox *c : {m_checkEmessa, m_checkPagato, m_checkContabilizzato}) c->setEnabled(abilita);
    m_griglia->setEnabled(abilita);
}

void TScadPagForm::CaricaEditori() {
    // Suppresses Modificato while the boxes are filled below.
    m_caricamento = true;
    tables::Table &t = *m_tabScadTmp;
    // After last() the cursor reports the end and still stands on the last record, as after next() past it.
    const bool riga = t.isOpen() && !t.isEmpty();
    const bool euro = testata().euro;
    // With no row every integer reads 0, so all three boxes come out unchecked.
    auto intero = [&](const char *campo) { return riga ? t.fieldByName(campo).asInteger() : 0; };
    // A null NRata shows an empty box rather than 0.
    m_editNRata->setText(riga && !t.fieldByName("NRata").isNull() ? QString::number(intero("NRata")) : QString());
    m_editDataScadenza->setText(riga ? q(formatDate(t.fieldByName("DataScadenza").asDate())) : QString());
    m_editImporto->setText(riga && !t.fieldByName("Importo").isNull()
                               ? q(TestoImportoEditor(t.fieldByName("Importo").asFloat(), euro, true))
                               : QString());
    m_checkEmessa->setChecked(intero("EmessaRichPagamento") != 0);
    m_checkPagato->setChecked(intero("Pagato") != 0);
    m_checkContabilizzato->setChecked(intero("Contabilizzato") != 0);
    m_editNote->setText(riga ? q(t.fieldByName("Note").asString()) : QString());
    const long long banca = intero("CodiceNSBanca");
    // "#": no text for 0 in a euro document; lire documents show the plain number.
    m_editNsBanca->setText(!riga ? QString() : banca == 0 && euro ? QString() : QString::number(banca));
    // The label is cleared first and set only for a bank found in BANCHE.
    m_labelNsBanca->clear();
    if (banca != 0)
        if (const auto descrizione = DescrizioneBanca(m_dataModule, std::to_string(banca))) m_labelNsBanca->setText(q(*descrizione));
    // The rowid of the loaded row, or 0 with no row; RigaCambiata compares it with the cursor to
    // tell that the grid moved.
    m_rigaEditori = riga ? t.bookmark().rowid : 0;
    // Cleared only after all setText calls, so loading never leaves a pending change.
    m_inModifica = false;
    m_caricamento = false;
}

void TScadPagForm::Modificato() {
    // Changes made while loading, or while the editors are off, do not count.
    if (m_caricamento || !m_editoriAbilitati) return;
    m_inModifica = true;
}

void TScadPagForm::AggiornaGriglia() {
    m_griglia->reloadFromTable();
}

// The grid moved: the changes of the row left are posted first; when they cannot be, the grid goes back.
void TScadPagForm::RigaCambiata() {
    tables::Table &t = *m_tabScadTmp;
    // Only a pending change on a loaded row counts, and only when the cursor now stands on another
    // row.
    if (m_inModifica && m_rigaEditori != 0 && t.bookmark().rowid != m_rigaEditori) {
        const tables::Bookmark nuova = t.bookmark();
        // The cursor goes back to the edited row so that the post writes there and not on the row
        // moved to.
        t.gotoBookmark({m_rigaEditori});
        bool postata = false;
        try {
            // A bad editor text throws ConversionError: the grid is put back on the edited row
            // before azione shows the error.
            postata = ButtonMemorizzaClick();
        } catch (...) {
            m_griglia->syncToCursor();
            throw;
        }
        // Refused (bad bank or too many decimals): the grid stays on the edited row and the
        // editors keep the typed text.
        if (!postata) {
            m_griglia->syncToCursor();
            return;
        }
        // Posted: the cursor returns to the row the user moved to.
        t.gotoBookmark(nuova);
        m_griglia->syncToCursor();
    }
    // Reached also with no pending change, so the editors always follow the grid.
    CaricaEditori();
}

// Empty or "0" passes; any other code must be a bank of BANCHE, whose description is shown.
bool TScadPagForm::VerificaNsBanca(QLineEdit *box, QLabel *descrizione) {
    const std::string codice = trim(s(box->text()));
    // "0" passes like an empty box: both mean no bank.
    if (codice.empty() || codice == "0") {
        descrizione->clear();
        return true;
    }
    const auto trovata = DescrizioneBanca(m_dataModule, codice);
    if (trovata) {
        descrizione->setText(q(*trovata));
        return true;
    }
    descrizione->clear();
    // Set for the duration of the message so editingFinished does not check again meanwhile.
    m_verificaInCorso = true;
    ui::showMessage("Errore inserimento NS. Banca");
    m_verificaInCorso = false;
    return false;
}

bool TScadPagForm::ButtonMemorizzaClick() {
    // Nothing pending counts as posted, so the callers (Nuovo, the saving close, a grid move)
    // carry on.
    if (!m_inModifica) return true;
    tables::Table &t = *m_tabScadTmp;
    // The bank is checked first: a wrong code stops before any other text is parsed.
    if (!VerificaNsBanca(m_editNsBanca, m_labelNsBanca)) {
        m_editNsBanca->setFocus();
        return false;
    }
    // The editors' texts are read before anything changes, so that a wrong one leaves the row as it was.
    const std::string nrata = trim(s(m_editNRata->text()));
    const std::string data = trim(s(m_editDataScadenza->text()));
    const std::string importo = trim(s(m_editImporto->text()));
    std::optional<long long> numero;
    // An empty number clears NRata; "abc" or "70000" throw.
    if (!nrata.empty() && !(numero = interoCampo(nrata)))
        throw ConversionError("'" + nrata + "' non è un numero di rata valido");
    std::optional<Date> scadenza;
    if (!data.empty() && !(scadenza = parseDate(data))) throw ConversionError("'" + data + "' non è una data valida");
    std::optional<double> valore;
    if (!importo.empty() && !(valore = parseNumber(importo)))
        throw ConversionError("'" + importo + "' non è un importo valido");
    // An amount is refused as typed, never rounded behind the user's back: the grid would show it
    // rounded while the table kept every decimal.
    if (valore && DecimaliScritti(importo).value_or(0) > testata().Decimali()) {
        ui::showMessage(MessaggioDecimali(testata().euro, importo));
        m_editImporto->setFocus();
        return false;
    }
    const std::string banca = trim(s(m_editNsBanca->text()));
    // An empty box stores bank 0.
    const auto codiceBanca = banca.empty() ? std::optional<long long>(0) : interoCampo(banca);
    if (!codiceBanca) throw ConversionError("'" + banca + "' non è un codice di banca valido");

    // With no row yet the first one is appended; otherwise the current row is edited.
    if (t.isEmpty()) t.append();
    else t.edit();
    try {
        if (numero) t.fieldByName("NRata").setInteger(*numero);
        else t.fieldByName("NRata").clear();
        if (scadenza) t.fieldByName("DataScadenza").setDate(*scadenza);
        else t.fieldByName("DataScadenza").clear();
        if (valore) t.fieldByName("Importo").setFloat(*valore);
        else t.fieldByName("Importo").clear();
        t.fieldByName("EmessaRichPagamento").setInteger(m_checkEmessa->isChecked() ? 1 : 0);
        t.fieldByName("Pagato").setInteger(m_checkPagato->isChecked() ? 1 : 0);
        t.fieldByName("Contabilizzato").setInteger(m_checkContabilizzato->isChecked() ? 1 : 0);
        t.fieldByName("Note").setString(s(m_editNote->text()));
        t.fieldByName("CodiceNSBanca").setInteger(*codiceBanca);
        t.post();
    } catch (...) {
        // A failing field write or post cancels the edit, so the stored row stays as it was.
        t.cancel();
        throw;
    }
    m_inModifica = false;
    m_griglia->reloadFromTable();
    // The editors are reloaded from the table, so they show the stored value in its own format.
    CaricaEditori();
    return true;
}

// Drops the pending change by reloading the current row.
void TScadPagForm::ButtonAnnullaClick() { CaricaEditori(); }

// Numbers the rows 1, 2, 3… in table order; rows 1, 2, 3 with the second deleted become 1, 2. The
// cursor returns to its row when that still exists, else to the first.
void TScadPagForm::Rinumera() {
    tables::Table &t = *m_tabScadTmp;
    const tables::Bookmark corrente = t.bookmark();
    int numero = 0;
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        t.fieldByName("NRata").setInteger(++numero);
        t.post();
    }
    if (corrente.valid() && t.bookmarkValid(corrente)) t.gotoBookmark(corrente);
    else t.first();
}

void TScadPagForm::ButtonGeneraClick() {
    tables::Table &t = *m_tabScadTmp;
    // Generation works only on an empty schedule; rows must be cleared first.
    if (!t.isEmpty()) {
        ui::showMessage("Per la generazione automatica non ci devono essere scadenze inserite");
        return;
    }
    if (!conferma("Confermare generazione scadenze")) return;
    // The editors are switched on before the check of the term and switched off again when there
    // is no term or no row came out.
    AbilitaEditori(true);
    // Any pending change is dropped.
    m_inModifica = false;
    const TestataScadenze &h = testata();
    if (!m_pagamento) {
        // Without its term there is nothing to compute a schedule from.
        ui::showMessage("Pagamento " + std::to_string(h.pagamento) +
                        " non trovato: le scadenze vanno inserite manualmente");
        AbilitaEditori(false);
        return;
    }
    const CalcoloRate calcolo(*m_pagamento, Chiamante::EditorScadenze);
    // The rows get the plan's number, date and amount and the header's bank.
    const PianoRate piano =
        CalcolaPianoRate(calcolo, h.dataDocumento, h.decorrenzaPagamento, h.totaleIva, h.totaleDaPagare);
    for (const RataCalcolata &r : piano.rate) {
        RigaScadenza riga;
        riga.NRata = r.numero;
        riga.DataScadenza = r.scadenza;
        riga.Importo = r.importo.Valore();
        riga.CodiceNSBanca = h.nsBanca;
        AggiungiRigaTabScadTmp(t, riga);
    }
    t.first();
    AggiornaGriglia();
    CaricaEditori();
    // A plan with no rows leaves the editors off.
    if (t.isEmpty()) AbilitaEditori(false);
    // The plan's error is shown after its rows are in the grid; those rows stay.
    if (piano.errore) ui::showError(*piano.errore);
}

void TScadPagForm::ButtonNuovoClick() {
    // The editors are switched on first so a schedule with no rows can get one; a pending change
    // that cannot be posted stops the new row.
    AbilitaEditori(true);
    if (!ButtonMemorizzaClick()) return;
    tables::Table &t = *m_tabScadTmp;
    long long ultimo = 0;
    if (!t.isEmpty()) {
        t.last();
        // The new number follows the last row's in table order: a last NRata of 3 gives 4.
        ultimo = t.fieldByName("NRata").asInteger();
    }
    t.append();
    t.fieldByName("NRata").setInteger(ultimo + 1);
    // Contabilizzato is not set on the new row.
    t.fieldByName("EmessaRichPagamento").setInteger(0);
    t.fieldByName("Pagato").setInteger(0);
    t.post();
    t.last();
    AggiornaGriglia();
    CaricaEditori();
    // The date box takes the focus, as it is the first value the user types.
    m_editDataScadenza->setFocus();
}

void TScadPagForm::ButtonEliminaClick() {
    tables::Table &t = *m_tabScadTmp;
    if (t.isEmpty()) return;
    if (!conferma("Confermare eliminazione record")) return;
    CaricaEditori();   // the pending edit goes
    // The current row goes, then the rest are numbered again from 1.
    t.deleteRecord();
    Rinumera();
    AggiornaGriglia();
    CaricaEditori();
    if (t.isEmpty()) AbilitaEditori(false);
}

void TScadPagForm::ButtonAzzeraClick() {
    tables::Table &t = *m_tabScadTmp;
    if (!conferma("Confermare eliminazione di tutti i record")) return;
    CaricaEditori();
    // Rows are deleted from the last until none is left.
    while (!t.isEmpty()) {
        t.last();
        t.deleteRecord();
    }
    AggiornaGriglia();
    CaricaEditori();
    AbilitaEditori(false);
}

void TScadPagForm::ButtonNsBancaClick() {
    tables::Table &t = *m_tabScadTmp;
    // The search starts positioned on the bank box's current text and runs as the current user.
    const std::string codice = CercaConVortel(m_dataModule.TabX().GetNumUser(), this,
                                              RichiestaRicercaBanche(s(m_editNsBanca->text())), m_libreriaVortel);
    m_editNsBanca->setFocus();
    // Focus returns to the box first; nothing chosen, a failed search or no row leaves the box as
    // it was.
    if (codice.empty() || t.isEmpty()) return;
    const auto numero = interoCampo(codice);
    // A code that is not a 16-bit number becomes 0.
    m_editNsBanca->setText(QString::number(numero ? *numero : 0));   // puts the row in edit
    // Set here too because setting the same text emits no textChanged, so Modificato would not be
    // called.
    m_inModifica = true;
    // The result is not used: an unknown code shows the message and stays pending, and the post
    // will check it again.
    VerificaNsBanca(m_editNsBanca, m_labelNsBanca);
}

// Reads every row in table order and returns the cursor to its row when that still exists.
std::vector<RigaScadenza> TScadPagForm::RigheTabScadTmp() {
    std::vector<RigaScadenza> righe;
    tables::Table &t = *m_tabScadTmp;
    const tables::Bookmark corrente = t.bookmark();
    for (t.first(); !t.eof(); t.next()) righe.push_back(LeggiRigaTabScadTmp(t));
    if (corrente.valid() && t.bookmarkValid(corrente)) t.gotoBookmark(corrente);
    return righe;
}

void TScadPagForm::ButtonChiudiConClick() {
    // The pending change is posted first; a refusal keeps the window open.
    if (!ButtonMemorizzaClick()) return;
    if (m_editDataScadenza->isEnabled() && !m_editDataScadenza->isReadOnly() && m_editDataScadenza->isVisible())
        m_editDataScadenza->setFocus();
    if (!conferma("Confermare aggiornamento scadenzario clienti")) return;

    // A row whose date gives a day number of 0 or less stops the saving with the updater's
    // message.
    const std::vector<RigaScadenza> righe = RigheTabScadTmp();
    for (const RigaScadenza &r : righe)
        if (r.DataScadenza.dayNumber() <= 0) {
            ui::showMessage(AggiornamentoScadenzario::kDataNonValida);
            return;
        }

    AggiornamentoScadenzario aggiornamento(m_lavoroDir, genere(), testata());
    // The updater refuses to save over grouped instalments.
    if (aggiornamento.RateRaggruppate()) {
        ui::showMessage(AggiornamentoScadenzario::kRateRaggruppate);
        return;
    }

    // These read the editors, that is the current row as just posted or loaded.
    const bool importo = !trim(s(m_editImporto->text())).empty();
    const bool data = !trim(s(m_editDataScadenza->text())).empty();
    if (importo && !data) {
        ui::showMessage("Errore: inserito importo senza data");
        return;
    }
    if (data && !importo) {
        ui::showMessage("Errore: inserita data senza importo");
        return;
    }

    if (m_pagamento) aggiornamento.tipoPagamento = m_pagamento->TipoPagamento;
    // "-1" for order kinds, otherwise "1" for a credit note and "0" for an invoice.
    aggiornamento.tipoDoc = std::to_string(Tabelle(genere()).ordine ? -1 : m_radioNotaCredito->isChecked() ? 1 : 0);
    aggiornamento.clienteAlternativo = m_clienteAlternativo;
    // The new rows go with the document's stored rows; a returned text is a refusal, shown while
    // the window stays open.
    if (const auto rifiuto = aggiornamento.Aggiorna(righe, m_documento->TabScadTmp())) {
        ui::showMessage(*rifiuto);
        return;
    }
    // Both closing buttons end the dialog with the same cancelled result.
    done(kAnnullato);
}

void TScadPagForm::ButtonChiudiSenzaClick() { done(kAnnullato); }

// The window's own close goes the same way, with no saving.
void TScadPagForm::reject() { ButtonChiudiSenzaClick(); }

// Escape drops the changes of the row being edited; it never closes the window (and its changes) at once.
void TScadPagForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape reloads the current row only when it has a pending change, and is swallowed
        // either way.
        if (m_inModifica) CaricaEditori();
        event->accept();
        return;
    }
    // Other keys follow QDialog's handling.
    QDialog::keyPressEvent(event);
}

} // namespace bpx
