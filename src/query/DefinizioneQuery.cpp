// Rows of a query definition and the layouts of the query tool's tables.
#include "query/DefinizioneQuery.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "settings/TabelleLavoro.h"

namespace bpx::query {

using tables::FieldDef;
using tables::FieldType;
using tables::Table;
using tables::TableDef;

// These are the columns that LeggiDefinizione reads and ScriviDefinizione writes, keyed by Numero.
TableDef DefinizioneIntTmp() {
    TableDef d;
    d.fields = {{"Numero", FieldType::SmallInt, 0, false},
                {"Nome", FieldType::String, 27, false},
                {"Mostra", FieldType::SmallInt, 0, false},
                {"Condizione", FieldType::String, 255, false}};
    d.primaryKey = {"Numero"};
    return d;
}

// This layout has no primary key, unlike the other keyed layouts here.
TableDef DefinizioneAspRTmp() {
    TableDef d;
    d.fields = {{"NCampo", FieldType::SmallInt, 0, false}, {"NomeCampo", FieldType::String, 27, false},
                {"Dim", FieldType::SmallInt, 0, false},    {"Vis", FieldType::SmallInt, 0, false},
                {"Pos", FieldType::SmallInt, 0, false},    {"Raggruppa", FieldType::SmallInt, 0, false}};
    return d;
}

// Creates the folder, and creates the table with def unless VerificaTabellaLibera reports
// kEsisteLibera. It then opens the table with true, and the caller owns it.
std::unique_ptr<Table> PrendiTabellaLavoro(const std::string &dir, const char *file, const TableDef &def) {
    makeDirectories(dir);
    auto t = std::make_unique<Table>(dir, file);
    if (VerificaTabellaLibera(*t) != kEsisteLibera) t->createTable(def);
    t->open(true);
    return t;
}

TableDef DefinizioneRecTmp() {
    TableDef d;
    d.fields = {{"NomeCampo", FieldType::String, 27, false}, {"Dato", FieldType::String, 100, false}};
    return d;
}

// The definition layout with Codice1 and Codice2 in front and in the key, so several definitions
// told apart by the two codes can share one table.
TableDef DefinizioneStoInt() {
    TableDef d;
    d.fields = {{"Codice1", FieldType::SmallInt, 0, false},
                {"Codice2", FieldType::Float, 0, false},
                {"Numero", FieldType::SmallInt, 0, false},
                {"Nome", FieldType::String, 27, false},
                {"Mostra", FieldType::SmallInt, 0, false},
                {"Condizione", FieldType::String, 255, false}};
    d.primaryKey = {"Codice1", "Codice2", "Numero"};
    return d;
}

TableDef DefinizioneStoAsp() {
    TableDef d;
    d.fields = {{"Codice1", FieldType::SmallInt, 0, false}, {"Codice2", FieldType::Float, 0, false},
                {"NCampo", FieldType::SmallInt, 0, false},  {"NomeCampo", FieldType::String, 27, false},
                {"Dim", FieldType::SmallInt, 0, false},     {"Vis", FieldType::SmallInt, 0, false},
                {"Pos", FieldType::SmallInt, 0, false},     {"Raggruppa", FieldType::SmallInt, 0, false}};
    d.primaryKey = {"Codice1", "Codice2", "NCampo"};
    return d;
}

// Reads every row in table order, then moves back to the first record.
Definizione LeggiDefinizione(tables::Table &tabella) {
    Definizione righe;
    for (tabella.first(); !tabella.eof(); tabella.next()) {
        righe.push_back({static_cast<int>(tabella.fieldByName("Numero").asInteger()),
                         tabella.fieldByName("Nome").asString(),
                         static_cast<int>(tabella.fieldByName("Mostra").asInteger()),
                         tabella.fieldByName("Condizione").asString()});
    }
    tabella.first();
    return righe;
}

// Empties the table by deleting the current record until none is left, then appends the rows in
// vector order. Numero is written as given, not renumbered.
void ScriviDefinizione(tables::Table &tabella, const Definizione &righe) {
    tabella.first();
    while (!tabella.isEmpty()) tabella.deleteRecord();
    for (const RigaDefinizione &r : righe) {
        tabella.append();
        tabella.fieldByName("Numero").setInteger(r.numero);
        tabella.fieldByName("Nome").setString(r.nome);
        tabella.fieldByName("Mostra").setInteger(r.mostra);
        tabella.fieldByName("Condizione").setString(r.condizione);
        tabella.post();
    }
    tabella.first();
}

// For example, fields Codice and Nome give {1,"Codice",1,""} and {2,"Nome",1,""}.
Definizione DefinizioneDaCampi(const std::vector<FieldDef> &campi) {
    Definizione righe;
    int numero = 0;
    for (const FieldDef &c : campi) righe.push_back({++numero, c.name, 1, {}});
    return righe;
}

// Only creates the folder and the table; it neither opens nor fills it.
void CreaTabIntTmp(tables::Table &tabella) {
    makeDirectories(tabella.directory());
    tabella.createTable(DefinizioneIntTmp());
}

void RiempiTabIntTmp(tables::Table &tabella, const std::vector<FieldDef> &campi) {
    ScriviDefinizione(tabella, DefinizioneDaCampi(campi));
}

bool TipoNumerico(FieldType tipo) {
    return tipo == FieldType::SmallInt || tipo == FieldType::Integer || tipo == FieldType::Float ||
           tipo == FieldType::Currency || tipo == FieldType::Bcd || tipo == FieldType::AutoInc;
}

bool TipoData(FieldType tipo) {
    return tipo == FieldType::Date || tipo == FieldType::Time || tipo == FieldType::DateTime;
}

bool TipoVirgolaMobile(FieldType tipo) {
    return tipo == FieldType::Float || tipo == FieldType::Currency || tipo == FieldType::Bcd;
}

// Grouping 1 gives two decimals, 2 gives none, and any other value gives plain formatFloat; the
// same codes drive Fstr$ in FormattazioneCampoReportLSTAvanzato.
std::string TestoRaggruppato(double valore, int raggruppamento) {
    if (raggruppamento == 1) return formatNumber(valore, "%.2n");
    if (raggruppamento == 2) return formatNumber(valore, "%.0n");
    return formatFloat(valore);
}

} // namespace bpx::query
