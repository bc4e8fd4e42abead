/*
 * Defines the field layouts of four working tables and the folder path of each table. It tells
 * which statement fields are amounts and rebuilds a working table from a layout each time it is
 * prepared. It also reads and checks a year typed as text. The statement layout and
 * ImportoDellaSituazione work with the withholding window, which builds its grid columns from that
 * layout and flags the amount fields among them.
 */
#include "agents/TabelleStampa.h"

#include "common/Date.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "platform/ui/Dialogs.h"
#include "settings/TabelleLavoro.h"

namespace bpx {

using tables::FieldDef;
using tables::FieldType;

namespace {
// For text fields, size is the text length; numbers and dates carry size 0.
FieldDef testo(const char *nome, int size) { return {nome, FieldType::String, size}; }
FieldDef numero(const char *nome) { return {nome, FieldType::Float, 0}; }
FieldDef data(const char *nome) { return {nome, FieldType::Date, 0}; }
} // namespace

// Joins the three parts with joinPath: for example, tempDir "T" and nome "LISFOR" give
// joinPath("T", "TMP/STAMPE", "LISFOR").
std::string CartellaStampe(const std::string &tempDir, const std::string &nome) {
    return joinPath(tempDir, "TMP/STAMPE", nome);
}

tables::TableDef StrutturaLettRap() {
    tables::TableDef d;
    d.fields = {testo("CodiceFornitore", 10), testo("RagSoc", 64), numero("Info8"), numero("ImponibileIRPEF"),
                numero("ImportoRitenuta"), testo("CodiceTributo", 4)};
    return d;
}

tables::TableDef StrutturaFornEna() {
    tables::TableDef d;
    d.fields = {testo("CodiceFornitore", 10), testo("RagSoc", 64), numero("ImportoEnasarco"), numero("PercEnasarco")};
    return d;
}

tables::TableDef StrutturaStRitAc() {
    tables::TableDef d;
    d.fields = {testo("Fornitore", 10),    data("DataPagamento"),     data("DataFattura"),
                testo("NumeroFattura", 12), numero("Compensi"),        numero("Rimborsi"),
                numero("Iva"),              numero("TotaleFattura"),   numero("AltreSommeNonSogg"),
                numero("PercDaAssARitenuta"), numero("ImponibileIrpef"), numero("PercRitenuta"),
                numero("ImportoRitenuta"),  numero("CompensoNetto"),   numero("ImportoDaPagare"),
                data("DataScadenzaVers"),   numero("PercEnasarco"),    numero("ImportoEnasarco"),
                data("ScadenzaEnasarco"),   testo("Tributo", 4),       testo("EstremiVers", 20)};
    // A row is unique by supplier, payment date, invoice date and invoice number, so one invoice
    // can appear once for each payment date.
    d.primaryKey = {"Fornitore", "DataPagamento", "DataFattura", "NumeroFattura"};
    return d;
}

tables::TableDef StrutturaLisFor() {
    tables::TableDef d;
    d.fields = {testo("Fornitore", 10), testo("RagSoc", 64)};
    d.primaryKey = {"Fornitore"};
    return d;
}

// The comparison is exact and case-sensitive. The list includes AltreSommeNonSogg, CompensoNetto
// and ImportoEnasarco, which the withholding window still hides from its grid.
bool ImportoDellaSituazione(const std::string &campo) {
    static const char *const importi[] = {"Compensi",          "Rimborsi",        "Iva",
                                          "TotaleFattura",     "AltreSommeNonSogg", "ImponibileIrpef",
                                          "ImportoRitenuta",   "CompensoNetto",   "ImportoDaPagare",
                                          "ImportoEnasarco"};
    for (const char *importo : importi)
        if (campo == importo) return true;
    return false;
}

std::string PreparaTabellaLavoro(tables::Table &tabella, const tables::TableDef &def) {
    // The folder is created before the free-table check, so the check always runs against an
    // existing directory.
    makeDirectories(tabella.directory());
    const std::string risposta = VerificaTabellaLibera(tabella);
    // The table comes back reserved: deleting and creating happen under that hold.
    if (tabella.exists()) tabella.deleteTable();
    // The table is always rebuilt from def, so rows from an earlier run are dropped and a changed
    // layout takes effect on the next preparation.
    tabella.createTable(def);
    tabella.open();
    return risposta;
}

std::optional<int> LeggiAnno(const std::string &testo) {
    const std::optional<long long> anno = parseInteger(trim(testo));
    // The text is trimmed first, and only values from 1 to 9999 pass: " 2024 " gives 2024, while
    // "0", "10000" or "abc" give the warning and nullopt.
    if (!anno || *anno < 1 || *anno > 9999) {
        ui::showWarning("Attenzione: Anno impostato non valido impossibile continuare");
        return std::nullopt;
    }
    return static_cast<int>(*anno);
}

} // namespace bpx
