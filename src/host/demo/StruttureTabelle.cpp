// Field lists and indexes of the local tables, in the stored order the product gives them, and the
// Firebird statements of the user and company databases. Column names are those the library's statements
// use; amounts are DOUBLE PRECISION, codes of persons and documents are texts.
#include "host/demo/StruttureTabelle.h"

#include "common/Errors.h"
#include "common/Paths.h"

#include <string>

namespace bpx::demo {

using tables::FieldDef;
using tables::FieldType;
using tables::IndexDef;
using tables::TableDef;

namespace {

// Each helper fills a FieldDef with a name, a type, a size and false. Only texts carry a size; the
// other five types pass 0. This keeps each column of the long lists below to one short call.
FieldDef testo(const std::string &nome, int dimensione) { return {nome, FieldType::String, dimensione, false}; }
FieldDef piccolo(const std::string &nome) { return {nome, FieldType::SmallInt, 0, false}; }
FieldDef intero(const std::string &nome) { return {nome, FieldType::Integer, 0, false}; }
FieldDef numero(const std::string &nome) { return {nome, FieldType::Float, 0, false}; }
FieldDef data(const std::string &nome) { return {nome, FieldType::Date, 0, false}; }
FieldDef memo(const std::string &nome) { return {nome, FieldType::Memo, 0, false}; }

} // namespace

// Nineteen columns in stored order, from the registration date and number to CodiceInterno last.
// The VAT register type, register number and protocol sit together in the middle, the three
// columns the protocol index reads.
TableDef StrutturaPNota() {
    TableDef d;
    d.fields = {data("DataRegistrazione"), numero("NRegistrazione"), testo("Esercizio", 1), piccolo("Causale"),
                testo("DescrizioneSupplementare", 30), testo("NDocumento", 15), data("DataDocumento"),
                testo("TipoRegistroIva", 1), piccolo("NRegistroIva"), numero("NProtocollo"),
                testo("CodiceCliente", 10), testo("CodiceFornitore", 10), numero("Importo"), numero("Imponibile"),
                piccolo("Divisa"), numero("Cambio"), piccolo("Pagamento"), numero("NRigaBollato"),
                numero("CodiceInterno")};
    // The key lets the same NRegistrazione recur on another date. The protocol index below is not
    // unique, so two headers with the same register and protocol are both stored.
    d.primaryKey = {"DataRegistrazione", "NRegistrazione"};
    // The lines of an entry refer to its CodiceInterno: a second header with the same code would take
    // them over, so the store refuses it.
    d.indexes = {IndexDef{"CodiceInterno", {"CodiceInterno"}, true, false, false},
                 IndexDef{"protocol", {"TipoRegistroIva", "NRegistroIva", "NProtocollo"}, false, false, false}};
    return d;
}

// Journal lines: CodiceRegistrazione holds the header's CodiceInterno and is a Float like it.
// NRiga numbers the lines within one entry, and the key on the pair makes that number unique per
// entry.
TableDef StrutturaPNotaMov() {
    TableDef d;
    d.fields = {numero("CodiceRegistrazione"), piccolo("NRiga"), testo("Conto", 11), testo("DareAvere", 1),
                numero("Imponibile"), piccolo("CodiceIva"), numero("Imposta"), numero("ImportoTotale"),
                testo("DescrizioneSupplementare", 30)};
    d.primaryKey = {"CodiceRegistrazione", "NRiga"};
    // The Conto index lets an account's lines be read without scanning every entry. The
    // CodiceRegistrazione index repeats the leading key column as a separate non-unique index.
    d.indexes = {IndexDef{"Conto", {"Conto"}, false, false, false},
                 IndexDef{"CodiceRegistrazione", {"CodiceRegistrazione"}, false, false, false}};
    return d;
}

// The fields are built in runs whose order is the stored order: four leading fields, ten small
// flags, DACliFor, three more flags, seven account groups and MovimentaCPartita, 40 columns in
// all.
TableDef StrutturaCausali() {
    TableDef d;
    d.fields = {piccolo("Codice"), testo("Descrizione", 30), piccolo("TipoMovimento"), testo("TipoRegistroIva", 1)};
    for (const char *campo : {"NRegistroIva", "NumeroProtocollo", "Divisa", "CodicePagamento", "DataDocumento",
                              "NumeroDocumento", "NumeroFattura", "Cliente", "Fornitore", "IvaAutomazioni"})
        d.fields.push_back(piccolo(campo));
    d.fields.push_back(testo("DACliFor", 1));
    for (const char *campo : {"DescrizioneAggiuntiva", "ControlloImporti", "Imponibile"})
        d.fields.push_back(piccolo(campo));
    // Each pass appends its three columns together, so the stored order interleaves them: Conto1,
    // DA1, TipoImporto1, Conto2, and so on up to TipoImporto7. Three separate loops would give
    // another layout.
    for (int n = 1; n <= 7; ++n) {
        d.fields.push_back(testo("Conto" + std::to_string(n), 11));
        d.fields.push_back(testo("DA" + std::to_string(n), 1));
        d.fields.push_back(piccolo("TipoImporto" + std::to_string(n)));
    }
    d.fields.push_back(piccolo("MovimentaCPartita"));
    d.primaryKey = {"Codice"};
    d.indexes = {IndexDef{"Descrizione", {"Descrizione"}, false, true, false}};
    return d;
}

// Codice has 11 characters, as Mastro, Conto and SottoConto have 2, 3 and 6, and 11 is also the
// width of every Conto field in the other tables. The six Float amounts follow the date of their
// last update.
TableDef StrutturaPConti() {
    TableDef d;
    d.fields = {testo("Codice", 11), testo("Mastro", 2), testo("Conto", 3), testo("SottoConto", 6), piccolo("Tipo"),
                testo("Descrizione", 40), testo("Natura", 2), data("DataUltimoAggiornamento"),
                numero("ProgrDare"), numero("ProgrAvere"), numero("TotaleAPDare"), numero("TotaleAPAvere"),
                numero("SaldoAperturaDare"), numero("SaldoAperturaAvere")};
    d.primaryKey = {"Codice"};
    // TipoCod orders accounts by Tipo then code, and TipoDes by Tipo then description. Neither is
    // unique, so two accounts may share a description.
    d.indexes = {IndexDef{"TipoCod", {"Tipo", "Codice"}, false, false, false},
                 IndexDef{"TipoDes", {"Tipo", "Descrizione"}, false, true, false}};
    return d;
}

// The two-character code has the same width as PCONTI's Natura.
TableDef StrutturaNatCont() {
    TableDef d;
    d.fields = {testo("Codice", 2), testo("Descrizione", 30)};
    d.primaryKey = {"Codice"};
    return d;
}

// VAT codes are small integers, like the CodiceIva of PNOTAMOV and ANAMAG. The four-character
// NaturaEsenzione matches the column of the same name in the company database's CODIVA.
TableDef StrutturaCodIva() {
    TableDef d;
    d.fields = {piccolo("Codice"), numero("Aliquota"), testo("DescrizioneRidotta", 18), testo("DescrizioneEstesa", 60),
                numero("PercIndetraibilita"), testo("NaturaEsenzione", 4)};
    d.primaryKey = {"Codice"};
    return d;
}

// Payment terms have nine leading fields, then three exclusions, each stored as MeseEscluso,
// TipoEsclusione and GiornoPosticipo in turn, then seven trailing fields. Moving any push_back
// changes the stored layout.
TableDef StrutturaPagament() {
    TableDef d;
    d.fields = {piccolo("Codice"), testo("Descrizione", 30), piccolo("TipoPagamento"), piccolo("Decorrenza"),
                piccolo("GiornoDecorrenza"), piccolo("NumeroRate"), numero("ValoreMinimoRata"),
                piccolo("DiffGGRata1DaDecorr"), piccolo("IntervalloMesiTraRate")};
    for (int n = 1; n <= 3; ++n) {
        d.fields.push_back(piccolo("MeseEscluso" + std::to_string(n)));
        d.fields.push_back(piccolo("TipoEsclusione" + std::to_string(n)));
        d.fields.push_back(piccolo("GiornoPosticipo" + std::to_string(n)));
    }
    d.fields.push_back(piccolo("IvaSuPrimaRata"));
    d.fields.push_back(piccolo("PrimaRataSoloIva"));
    d.fields.push_back(numero("ArrotondamentoRateALire"));
    d.fields.push_back(piccolo("RottiSuPrimaRata"));
    d.fields.push_back(numero("SpeseBancarie"));
    d.fields.push_back(piccolo("RichiedeNContoCorrente"));
    d.fields.push_back(numero("PercScontoSulPagamento"));
    d.primaryKey = {"Codice"};
    return d;
}

TableDef StrutturaTipiPag() {
    TableDef d;
    // Regole is the one memo column; like every non-text field, it passes size 0.
    d.fields = {piccolo("Codice"), testo("Descrizione", 30), memo("Regole")};
    d.primaryKey = {"Codice"};
    return d;
}

// Unlike the loops in Causali, the two loops here run one after the other. The stored order is
// therefore MastroClienti1 to 5, then MastroFornitori1 to 5, each five characters, then
// CodEsArt15.
TableDef StrutturaDitte() {
    TableDef d;
    d.fields = {testo("CodiceDitta", 5), testo("RagSoc1", 60), testo("RagSoc2", 60), testo("Indirizzo", 60),
                testo("Cap", 5), testo("Citta", 40), testo("Provincia", 2), testo("CF", 16), testo("PI", 11),
                testo("Telefono", 20), testo("Email", 60)};
    for (int n = 1; n <= 5; ++n) d.fields.push_back(testo("MastroClienti" + std::to_string(n), 5));
    for (int n = 1; n <= 5; ++n) d.fields.push_back(testo("MastroFornitori" + std::to_string(n), 5));
    d.fields.push_back(testo("CodEsArt15", 5));
    d.primaryKey = {"CodiceDitta"};
    return d;
}

// This is the only structure here with neither primary key nor index. Its nine setting columns are
// one 30-character text, six integers and two one-character texts.
TableDef StrutturaDitCust() {
    TableDef d;
    d.fields = {testo("TipoContabilizzazioneFt", 30), intero("EffettiNoCheckCont"), intero("AbilitaDisallProtocol"),
                intero("OffSetDisallProtocol"), intero("EffettiCliMultipli"), intero("EffettiCliConScad"),
                intero("EffettiSommaUniti"), testo("PNotaCodFirebird", 1), testo("CodicePersonaAlternativo", 1)};
    return d;
}

// One structure serves the four instalment tables SCADCLI, SCADFOR, SCADCLIO and SCADFORO. A
// document's instalments share date, number and person and differ by NumeroRata, the last key
// column, so two people's documents may carry the same date and number.
TableDef StrutturaScadenze() {
    TableDef d;
    d.fields = {data("DataDocumento"), testo("NumeroDocumento", 15), intero("NumeroRata"), testo("CodicePersona", 10),
                numero("TotaleRate"), data("DataScadenza"), numero("CodiceInterno"), intero("CodicePagamento"),
                intero("TipoPagamento"), numero("ImportoRata"), numero("ImportoDocumento"),
                intero("CodiceBancaAppoggio"), testo("DescrizioneBanca", 60), testo("CodiceBancaABI", 5),
                testo("CodiceSportelloCAB", 5), testo("NContoCorrente", 15), memo("Note"),
                intero("EmessaRichiestaPagamento"), intero("Pagato"), intero("CodiceNsBanca"), intero("Contabilizzato"),
                testo("TipoDoc", 2), intero("Raggruppato"), numero("CodiceIntRaggrupp"), testo("Cin", 1),
                testo("CodiceIBAN", 27), testo("CodicePersonaAlternativo", 10)};
    d.primaryKey = {"DataDocumento", "NumeroDocumento", "CodicePersona", "NumeroRata"};
    // CodiceInterno is indexed but not unique, so all instalments of one document can hold the
    // same value.
    d.indexes = {IndexDef{"CodiceInterno", {"CodiceInterno"}, false, false, false}};
    return d;
}

// Withholding invoices are keyed by supplier, invoice date and number, so one supplier's invoice
// numbers may repeat on different dates. The Fornitore index reads a single supplier's invoices in
// order.
TableDef StrutturaFattRa() {
    TableDef d;
    d.fields = {testo("Fornitore", 10), data("DataPagamento"), data("DataFattura"), testo("NumeroFattura", 12),
                numero("Compensi"), numero("Rimborsi"), numero("Iva"), numero("TotaleFattura"),
                numero("AltreSommeNonSogg"), numero("PercDaAssARitenuta"), numero("ImponibileIrpef"),
                numero("PercRitenuta"), numero("ImportoRitenuta"), numero("CompensoNetto"), numero("ImportoDaPagare"),
                data("DataScadenzaVers"), numero("PercEnasarco"), numero("ImportoEnasarco"), data("ScadenzaEnasarco")};
    d.primaryKey = {"Fornitore", "DataFattura", "NumeroFattura"};
    d.indexes = {IndexDef{"Fornitore", {"Fornitore"}, false, false, false}};
    return d;
}

TableDef StrutturaCauRitA() {
    TableDef d;
    d.fields = {piccolo("Codice"), testo("Descrizione", 40), testo("CodiceTributo", 4), numero("PercRitenuta"),
                numero("PercDaAssARitenuta"), piccolo("Enasarco"), numero("PercEnasarco")};
    d.primaryKey = {"Codice"};
    return d;
}

// The local supplier table has nine columns, fewer than the company database's FORNITO. RagSoc is
// a memo, yet it is indexed, and PI is 20 characters as there.
TableDef StrutturaFornitoLocale() {
    TableDef d;
    d.fields = {testo("Codice", 10), testo("Conto", 11), memo("RagSoc"), testo("Indirizzo", 60), testo("Cap", 5),
                testo("Citta", 40), testo("Provincia", 2), testo("PI", 20), testo("CF", 16)};
    d.primaryKey = {"Codice"};
    d.indexes = {IndexDef{"Conto", {"Conto"}, false, false, false},
                 IndexDef{"RagSoc", {"RagSoc"}, false, true, false}};
    return d;
}

// Articles are keyed by code plus extension, so one code may appear with several extensions. Of
// the 33 columns, Peso and Ubicazione come last; the company database keeps UBICAZIONE in PROGMAG
// instead.
TableDef StrutturaAnaMagLocale() {
    TableDef d;
    d.fields = {testo("Codice", 20), testo("EstensioneCodice", 10), testo("TipoArticolo", 1), testo("Descrizione", 80),
                testo("Classificazione1", 30), testo("Classificazione2", 30), testo("Classificazione3", 30),
                testo("Classificazione4", 30), testo("UDM", 5), piccolo("CodiceIva"), testo("FornitorePrincipale", 10),
                numero("PrezzoListinoFornitore"), numero("PercSconto1"), numero("PercSconto2"), numero("PercSconto3"),
                numero("PrezzoAcquistoNetto"), numero("PercOneri"), numero("NettoPiuOneri"),
                numero("PercRicaricoVendita"), numero("PrezzoVendita"), testo("CodicePrecedente", 20),
                testo("EstCodicePrecedente", 10), testo("CodiceSostituente", 20), testo("EstCodiceSostituente", 10),
                memo("Note"), testo("Info1", 40), testo("Info2", 40), testo("Info3", 40), testo("Info4", 40),
                data("DataCreazione"), data("DataUltimoAggiornamento"), numero("Peso"), testo("Ubicazione", 20)};
    d.primaryKey = {"Codice", "EstensioneCodice"};
    d.indexes = {IndexDef{"Descrizione", {"Descrizione"}, false, true, false}};
    return d;
}

// The list is built once on first call and returned by reference. Each entry gives the table's
// name, its folder under the work directory, its file and the function that builds its fields,
// which runs at each call such as in CreaTabellaVuota. The four instalment tables share
// StrutturaScadenze and differ only in name, folder and file.
const std::vector<TabellaLocale> &TabelleLocali() {
    static const std::vector<TabellaLocale> tabelle = {
        {"PNOTA", "PNOTA", "PNOTA.DB", &StrutturaPNota},
        {"PNOTAMOV", "PNOTA/PNOTAMOV", "PNOTAMOV.DB", &StrutturaPNotaMov},
        {"PCONTI", "PCONTI", "PCONTI.DB", &StrutturaPConti},
        {"NATCONT", "INITAB/NATCONT", "NATCONT.DB", &StrutturaNatCont},
        {"CAUSALI", "INITAB/CAUSALI", "CAUSALI.DB", &StrutturaCausali},
        {"CODIVA", "INITAB/CODIVA", "CODIVA.DB", &StrutturaCodIva},
        {"PAGAMENT", "INITAB/PAGAMENT", "PAGAMENT.DB", &StrutturaPagament},
        {"TIPIPAG", "INITAB/TIPIPAG", "TIPIPAG.DB", &StrutturaTipiPag},
        {"DITTE", "INITAB/DITTE", "DITTE.DB", &StrutturaDitte},
        {"DITCUST", "INITAB/DITTE/DITCUST", "DITCUST.DB", &StrutturaDitCust},
        {"CAURITA", "INITAB/CAURITA", "CAURITA.DB", &StrutturaCauRitA},
        {"SCADCLI", "SCADCLI", "SCADCLI.DB", &StrutturaScadenze},
        {"SCADFOR", "SCADFOR", "SCADFOR.DB", &StrutturaScadenze},
        {"SCADCLIO", "SCADCLIO", "SCADCLIO.DB", &StrutturaScadenze},
        {"SCADFORO", "SCADFORO", "SCADFORO.DB", &StrutturaScadenze},
        {"FATTRA", "FATTRA", "FATTRA.DB", &StrutturaFattRa},
        {"FORNITO", "FORNITO", "FORNITO.DB", &StrutturaFornitoLocale},
        {"ANAMAG", "ANAMAG", "ANAMAG.DB", &StrutturaAnaMagLocale},
    };
    return tabelle;
}

// Each entry's name is compared with the argument in upper case, so "pnotamov" finds PNOTAMOV; the
// names in the list are already all upper case. A name not in the list throws instead of
// returning.
const TabellaLocale &TabellaLocaleDi(const std::string &nome) {
    for (const auto &t : TabelleLocali())
        if (t.nome == upper(nome)) return t;
    throw Error("Tabella locale sconosciuta: " + nome);
}

// The lookup runs first, so an unknown name throws before any folder is made. Then the nested
// folder is created, for example INITAB/DITTE/DITCUST under lavoroDir for DITCUST, followed by the
// empty table with its fields, key and indexes.
void CreaTabellaVuota(const std::string &lavoroDir, const std::string &nome) {
    const TabellaLocale &t = TabellaLocaleDi(nome);
    const std::string cartella = joinPath(lavoroDir, t.cartella);
    makeDirectories(cartella);
    tables::Table tabella(cartella, t.file);
    tabella.createTable(t.struttura());
}

// The user database statements are built once and kept in listed order: three tables, then one
// generator.
const std::vector<std::string> &DdlDatabaseUtenti() {
    static const std::vector<std::string> ddl = {
        "CREATE TABLE UTENTI (CODICE INTEGER NOT NULL PRIMARY KEY, NOMEUTENTE VARCHAR(30), PWDUTENTE VARCHAR(30), "
        "DITTA VARCHAR(30), CORVALE BLOB SUB_TYPE TEXT)",
        "CREATE TABLE TABCORVALE (UTENTE VARCHAR(15), INTESTAZIONE VARCHAR(60), PARAMETRO VARCHAR(60), "
        "VALORE VARCHAR(255), PROGRESSIVO INTEGER)",
        "CREATE TABLE BRINALOGFUNZ (IDFINESTRA VARCHAR(15), HANDLEFINESTRA VARCHAR(30), NOMEFUNZIONE VARCHAR(60), "
        "UTENTE VARCHAR(15), DATAAPERTURA TIMESTAMP)",
        "CREATE GENERATOR IDBRINALOGFUNZCOUNTER",
    };
    return ddl;
}

namespace {

// The five VAT slots of a document header.
std::string slotIva() {
    // Five groups of five columns are appended in slot order, each starting with a comma so the
    // result follows the last fixed column. For n = 1 the group is IMPONIBILE1, CODIVA1, PERCIVA1,
    // IMPOSTA1 and ESENZIONE1. Five matches the five SlotIva of Doc in the model.
    std::string s;
    for (int n = 1; n <= 5; ++n) {
        const std::string k = std::to_string(n);
        s += ", IMPONIBILE" + k + " DOUBLE PRECISION, CODIVA" + k + " INTEGER, PERCIVA" + k + " DOUBLE PRECISION, IMPOSTA" +
             k + " DOUBLE PRECISION, ESENZIONE" + k + " VARCHAR(40)";
    }
    return s;
}

std::string colonneInfo() {
    std::string s;
    // Each pass adds a leading comma and one VARCHAR(60) column, giving INFO1 to INFO10.
    for (int n = 1; n <= 10; ++n) s += ", INFO" + std::to_string(n) + " VARCHAR(60)";
    return s;
}

// Header columns shared by sales and purchase invoices.
std::string testataFattura(const std::string &tabella, const std::string &persona, const std::string &extra) {
    // persona is a column name such as CODICECLIENTE or CODICEFORNITORE. extra goes just before
    // the closing parenthesis, so it must be empty or begin with a comma. The VAT slots fall
    // between TOTNETTODAPAGARE and REGISTRATO.
    return "CREATE TABLE " + tabella +
           " (ID VARCHAR(20) NOT NULL PRIMARY KEY, LINEA VARCHAR(15), DATADOCUMENTO DATE, NDOCUMENTO VARCHAR(15), " +
           persona +
           " VARCHAR(10), TIPODOCUMENTO VARCHAR(10), PAGAMENTO INTEGER, DECORRENZAPAGAMENTO DATE, "
           "CODICEBANCA INTEGER, BANCA VARCHAR(60), CODICEBANCAABI VARCHAR(5), CODICESPORTELLOCAB VARCHAR(5), "
           "NCONTOCORRENTE VARCHAR(15), PERCSCONTO DOUBLE PRECISION, SCONTO2 DOUBLE PRECISION, "
           "SPESEBANCARIE DOUBLE PRECISION, SPESETRASPORTO DOUBLE PRECISION, SPESEIMBALLO DOUBLE PRECISION, "
           "ARTICOLO15A DOUBLE PRECISION, ARTICOLO15B DOUBLE PRECISION, ARROTONDAMENTO DOUBLE PRECISION, "
           "RITACC DOUBLE PRECISION, ENASARCO DOUBLE PRECISION, TOTALEMERCE DOUBLE PRECISION, "
           "NETTOMERCE DOUBLE PRECISION, TOTALEIMPONIBILE DOUBLE PRECISION, TOTALEIVA DOUBLE PRECISION, "
           "TOTALEDOCUMENTO DOUBLE PRECISION, TOTNETTODAPAGARE DOUBLE PRECISION" +
           slotIva() +
           ", REGISTRATO VARCHAR(1), SCARICATO VARCHAR(1), IDPNOTA INTEGER, NOTE VARCHAR(255)" + extra + ")";
}

std::string righeDocumento(const std::string &tabella, const std::string &chiave) {
    // chiave names the NOT NULL link column holding the header's ID, VARCHAR(20) like that ID. The
    // rows also have an integer ID of their own.
    return "CREATE TABLE " + tabella + " (ID INTEGER NOT NULL PRIMARY KEY, " + chiave +
           " VARCHAR(20) NOT NULL, NRIGA INTEGER, CODICEARTICOLO VARCHAR(20), ESTENSIONECODICE VARCHAR(10), "
           "DESCRIZIONE VARCHAR(100), UDM VARCHAR(5), QUANTITA DOUBLE PRECISION, PREZZO DOUBLE PRECISION, "
           "PERCSCONTO DOUBLE PRECISION, IMPORTO DOUBLE PRECISION, CODIVA INTEGER, CONTO VARCHAR(11))";
}

std::string testataOrdine(const std::string &tabella) {
    // Order headers have no VAT slots and no totals besides TOTALEIMPONIBILE. The person column is
    // CODICECLIENTE for every table built from this text, ORDF included.
    return "CREATE TABLE " + tabella +
           " (ID VARCHAR(20) NOT NULL PRIMARY KEY, LINEA VARCHAR(15), DATADOCUMENTO DATE, NDOCUMENTO VARCHAR(15), "
           "CODICECLIENTE VARCHAR(10), TIPODOCUMENTO VARCHAR(10), CODICEPAGAMENTO INTEGER, "
           "DECORRENZAPAGAMENTO DATE, CODICEBANCA INTEGER, BANCA VARCHAR(60), CODICEBANCAABI VARCHAR(5), "
           "CODICESPORTELLOCAB VARCHAR(5), NCONTOCORRENTE VARCHAR(15), TOTALEIMPONIBILE DOUBLE PRECISION, "
           "SPESETRASPORTO DOUBLE PRECISION, SPESEIMBALLO DOUBLE PRECISION, DATACONSEGNA DATE, EVASO VARCHAR(1), "
           "NOTE VARCHAR(255))";
}

std::string anagrafica(const std::string &tabella, const std::string &extra) {
    // This builds the registry of persons, keyed by a ten-character text code. extra adds the
    // columns proper to customers or suppliers and must start with a comma.
    return "CREATE TABLE " + tabella +
           " (CODICE VARCHAR(10) NOT NULL PRIMARY KEY, RAGSOC VARCHAR(100), DESCRIZIONESINTETICA VARCHAR(30), "
           "INDIRIZZO VARCHAR(60), CAP VARCHAR(5), CITTA VARCHAR(40), PROVINCIA VARCHAR(2), NAZIONE VARCHAR(2), "
           "CF VARCHAR(16), PI VARCHAR(20), TELEFONO VARCHAR(20), EMAIL VARCHAR(60), CONTO VARCHAR(11), "
           "CONTROPARTITAABITUALE VARCHAR(11), CODICEPAGAMENTO INTEGER, CODICEBANCA INTEGER, NSBANCA INTEGER, "
           "NCONTOCORRENTE VARCHAR(15), CODICEIBAN VARCHAR(27)" +
           extra + ")";
}

} // namespace

const std::vector<std::string> &DdlArchivioDitta() {
    // The company database statements are built once and listed as tables, then generators, then
    // indexes, so each index follows its table. Suppliers spell out their INFO columns instead of
    // using colonneInfo() because their INFO8 is an INTEGER. FATTURECAR adds protocol and
    // registration columns after the shared invoice header. Each header table has its own rows
    // table, whose link column is CODICEFATTURA for invoices and CODICEDOCUMENTO for orders.
    static const std::vector<std::string> ddl = {
        "CREATE TABLE TABX (CODICE INTEGER NOT NULL, NOME VARCHAR(60), TESTO VARCHAR(255), UTENTE VARCHAR(15))",
        "CREATE TABLE STOPOS1 (CODICEPROGETTO INTEGER NOT NULL, CODICESITUAZIONE INTEGER NOT NULL, "
        "CODICEUTENTE INTEGER NOT NULL, POSX INTEGER, POSY INTEGER, DIMX INTEGER, DIMY INTEGER, "
        "PRIMARY KEY (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE))",
        "CREATE TABLE CHIAMATEESTERNE (ID INTEGER NOT NULL PRIMARY KEY, STATUS VARCHAR(1), NOMEDLL VARCHAR(255), "
        "NOMEFUNZIONE VARCHAR(60), DESCRIZIONE VARCHAR(60))",
        "CREATE TABLE LINEE (NOME VARCHAR(15) NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(60), TIPO VARCHAR(10), "
        "OBBLIGOMOVMAG VARCHAR(1), TIPODOCDEF VARCHAR(10), TIPODOCDEFELAB VARCHAR(10))",
        "CREATE TABLE TIPIDOC (TIPODOCUMENTO VARCHAR(10) NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(60), "
        "CAUSALECONTABILE INTEGER, FATTURANOTACREDITO VARCHAR(4), CAUSALEGIROCASSAEFFETTI INTEGER, "
        "COLLEGATOACLIOFOR VARCHAR(1), SPESEBANCARIECONTO VARCHAR(11), SPESEBANCARIEDA VARCHAR(1), "
        "SPESETRASPORTOCONTO VARCHAR(11), SPESETRASPORTODA VARCHAR(1), SPESEIMBALLOCONTO VARCHAR(11), "
        "SPESEIMBALLODA VARCHAR(1), ARTICOLO15ACONTO VARCHAR(11), ARTICOLO15ADA VARCHAR(1), "
        "ARTICOLO15BCONTO VARCHAR(11), ARTICOLO15BDA VARCHAR(1), RITENUTADACCCONTO VARCHAR(11), "
        "RITENUTADACCDA VARCHAR(1), SCSUTOTMERCECONTO VARCHAR(11), SCSUTOTMERCEDA VARCHAR(1))",
        "CREATE TABLE ECCCAUEFFETTI (TIPODOCUMENTO VARCHAR(10) NOT NULL, TIPOPAGAMENTO INTEGER NOT NULL, "
        "CODICENSBANCA INTEGER, CAUSALEGIROEFFETTI INTEGER)",
        "CREATE TABLE CODIVA (CODICE INTEGER NOT NULL PRIMARY KEY, ALIQUOTA DOUBLE PRECISION, "
        "DESCRIZIONERIDOTTA VARCHAR(18), DESCRIZIONEESTESA VARCHAR(60), NATURAESENZIONE VARCHAR(4))",
        "CREATE TABLE BANCHE (CODICE INTEGER NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(60), "
        "DESCRIZIONEESTESA VARCHAR(100), CONTO VARCHAR(11), CODICEBANCAABI VARCHAR(5), "
        "CODICESPORTELLOCAB VARCHAR(5), NCONTOCORRENTE VARCHAR(15), CIN VARCHAR(1), CODICEIBAN VARCHAR(27), "
        "NSBANCA INTEGER)",
        anagrafica("CLIENTI", ", SPESEINCASSO INTEGER" + colonneInfo()),
        // INFO8 of suppliers is the code of their withholding reason, a number.
        anagrafica("FORNITO",
                   ", ESISTERITENUTAACC INTEGER, INFO1 VARCHAR(60), INFO2 VARCHAR(60), INFO3 VARCHAR(60), "
                   "INFO4 VARCHAR(60), INFO5 VARCHAR(60), INFO6 VARCHAR(60), INFO7 VARCHAR(60), INFO8 INTEGER, "
                   "INFO9 VARCHAR(60), INFO10 VARCHAR(60)"),
        "CREATE TABLE FORNRA (CODICE VARCHAR(10) NOT NULL PRIMARY KEY, DATADINASCITA DATE, "
        "CITTADINASCITA VARCHAR(40), PROVINCIADINASCITA VARCHAR(2), INDIRIZZODOMFISC VARCHAR(60), "
        "CAPDOMFISC VARCHAR(5), CITTADOMFISC VARCHAR(40), PROVINCIADOMFISC VARCHAR(2))",
        testataFattura("FATTURE", "CODICECLIENTE", ""),
        righeDocumento("RIGHE", "CODICEFATTURA"),
        testataFattura("FATTURECAR", "CODICEFORNITORE",
                       ", NPROTOCOLLO VARCHAR(15), DATAREGISTRAZIONE DATE, NREGISTRAZIONE INTEGER, "
                       "RECEPTION_TIME TIMESTAMP"),
        righeDocumento("RIGHEFATTURECAR", "CODICEFATTURA"),
        testataOrdine("ORDC"),
        righeDocumento("RIGHEORDC", "CODICEDOCUMENTO"),
        testataOrdine("ORDF"),
        righeDocumento("RIGHEORDF", "CODICEDOCUMENTO"),
        "CREATE TABLE ANAMAG (ID INTEGER NOT NULL PRIMARY KEY, CODICE VARCHAR(20) NOT NULL, ESTENSIONE VARCHAR(10), "
        "TIPOARTICOLO VARCHAR(1), DESCRIZIONE1 VARCHAR(100), CLASSIFICAZIONE1 VARCHAR(30), "
        "CLASSIFICAZIONE2 VARCHAR(30), CLASSIFICAZIONE3 VARCHAR(30), CLASSIFICAZIONE4 VARCHAR(30), "
        "CLASSIFICAZIONE5 VARCHAR(30), UDM VARCHAR(5), CODIVA INTEGER, FORNITORE VARCHAR(10), "
        "PREZZOLISTINOFORNITORE DOUBLE PRECISION, SCONTO1 DOUBLE PRECISION, SCONTO2 DOUBLE PRECISION, "
        "SCONTO3 DOUBLE PRECISION, PREZZOACQUISTONETTO DOUBLE PRECISION, PERCONERI DOUBLE PRECISION, "
        "NETTOPIUONERI DOUBLE PRECISION, PERCRICARICOVENDITA DOUBLE PRECISION, PREZZOVENDITA DOUBLE PRECISION, "
        "CODICEPRECEDENTE VARCHAR(20), ESTCODICEPRECEDENTE VARCHAR(10), CODICESOSTITUENTE VARCHAR(20), "
        "ESTCODICESOSTITUENTE VARCHAR(10), NOTE VARCHAR(1000), INFO1 VARCHAR(60), INFO2 VARCHAR(60), "
        "INFO3 VARCHAR(60), INFO4 VARCHAR(60), DATACREAZIONE DATE, DATAULTIMAMODIFICA DATE, PESO DOUBLE PRECISION)",
        "CREATE TABLE PROGMAG (ID INTEGER NOT NULL PRIMARY KEY, MAGAZZINO INTEGER, CODICE VARCHAR(20) NOT NULL, "
        "ESTENSIONE VARCHAR(10), UBICAZIONE VARCHAR(30), ESISTENZA DOUBLE PRECISION)",
        // Revenue (DESCRIZIONE2) and cost (DESCRIZIONE3) accounts per article classification.
        "CREATE TABLE CLASSIFICAZIONE1 (DESCRIZIONE VARCHAR(30) NOT NULL PRIMARY KEY, DESCRIZIONE2 VARCHAR(11), "
        "DESCRIZIONE3 VARCHAR(11))",
        "CREATE GENERATOR CODICETABXCOUNTER",
        "CREATE GENERATOR PNOTACODICEINTERNO",
        "CREATE GENERATOR IDANAMAGCOUNTER",
        "CREATE GENERATOR IDPROGMAGCOUNTER",
        // Posting finds an invoice by its date and number and its rows by the invoice's ID.
        "CREATE INDEX FATTURE_DATANUMERO ON FATTURE (DATADOCUMENTO, NDOCUMENTO)",
        "CREATE INDEX RIGHE_CODICEFATTURA ON RIGHE (CODICEFATTURA)",
        "CREATE INDEX FATTURECAR_DATANUMERO ON FATTURECAR (DATADOCUMENTO, NDOCUMENTO)",
        "CREATE INDEX RIGHEFATTURECAR_CODICEFATTURA ON RIGHEFATTURECAR (CODICEFATTURA)",
    };
    return ddl;
}

} // namespace bpx::demo
