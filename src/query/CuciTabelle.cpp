// The stitches of a side-by-side query: the block answers R01.DB ... Rm.DB become one answer, side by
// side on the common fields (rows of the first answer only, or every key of every answer) or one under
// the other. The stitched answer is read like any other: the answer's SQL over the stitched table.
#include "query/FunzQuerForm.h"

#include "common/Date.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace bpx::query {

using tables::FieldDef;
using tables::Table;
using tables::Value;

namespace {

// Builds a block file name with two digits: 1 gives "R01.DB" and 12 gives "R12.DB".
std::string NomeBlocco(int n) {
    char nome[16];
    std::snprintf(nome, sizeof nome, "R%02d.DB", n);
    return nome;
}

// Reads only the table's definition to list its fields; the table is not opened here.
std::vector<FieldDef> Campi(const std::string &cartella, int n) { return Table(cartella, NomeBlocco(n)).definition().fields; }

// A row's values as texts, the way the merge compares them.
std::string Testo(const Value &v) {
    // Values of any other kind give an empty text, so they all compare equal to each other and to
    // an empty string.
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto d = std::get_if<double>(&v)) return formatFloat(*d);
    if (auto i = std::get_if<long long>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<Date>(&v)) return formatDate(*d);
    return {};
}

} // namespace

// Only the definition rows before the first Blocco row declare common fields. A name with a dot
// loses its first two characters, so "A.Codice" is compared as "Codice", ignoring case.
bool TFunzQuerForm::CampoComune(const std::string &nome) {
    for (const RigaDefinizione &r : LeggiRighe()) {
        if (r.tipo(TipoRiga::Blocco)) break;
        if (!r.tipo(TipoRiga::CampoComune)) continue;
        const std::string n = r.nome.find('.') != std::string::npos && r.nome.size() > 2 ? r.nome.substr(2) : r.nome;
        if (equalsIgnoringCase(n, nome)) return true;
    }
    return false;
}

// "APPENDI" stacks the blocks. Every other mode first joins them, and "AFFIANCA CON BUCHI" then
// also adds the keys found only in later blocks. The result is false as soon as a step fails.
bool TFunzQuerForm::CuciRisposte(const std::string &modo, int blocchi) {
    if (modo == "APPENDI") return AppendiTabelle(blocchi);
    if (!CuciTabelleSenzaBuchi(blocchi)) return false;
    return modo == "AFFIANCA CON BUCHI" ? CuciTabelleConBuchi(blocchi) : true;
}

bool TFunzQuerForm::CuciTabelleSenzaBuchi(int blocchi) {
    const std::string cartella = joinPath(m_ambiente.tabTempDir, cartellaBlocchi);
    // The first answer's columns are named through its file: a common field is in every answer, and a
    // bare name would not say which one is meant.
    std::vector<std::string> comuni, voci;
    // Common fields are taken in the first block's field order. If there are none, the blocks
    // cannot be joined and the syntax error is shown.
    const std::vector<FieldDef> campi1 = Campi(cartella, 1);
    for (const FieldDef &f : campi1)
        if (CampoComune(f.name)) comuni.push_back(f.name);
    if (comuni.empty()) {
        ui::showError(kErroreSintassi);
        return false;
    }
    // The column list puts the common fields first, then the first block's other fields, then each
    // further block's non-common fields under that block's letter.
    for (const std::string &c : comuni) voci.push_back(NomeQualificato(NomeBlocco(1), c));
    for (const FieldDef &f : campi1)
        if (!CampoComune(f.name)) voci.push_back(NomeQualificato(NomeBlocco(1), f.name));
    for (int k = 2; k <= blocchi; ++k) {
        // Block k gets the alias 'A'+k-2, so block 2 is A and block 3 is B.
        const std::string lettera(1, static_cast<char>('A' + k - 2));
        for (const FieldDef &f : Campi(cartella, k))
            if (!CampoComune(f.name)) voci.push_back(lettera + "." + f.name);
    }
    std::vector<std::string> sql{"SELECT"};
    for (size_t i = 0; i < voci.size(); ++i) sql.push_back(voci[i] + (i + 1 < voci.size() ? "," : ""));
    sql.push_back("FROM");
    sql.push_back("\"" + NomeBlocco(1) + "\"");
    for (int k = 2; k <= blocchi; ++k) {
        const std::string lettera(1, static_cast<char>('A' + k - 2));
        // Each further block is left-joined on equality of every common field with the first
        // block's column, so the rows are those of the first answer. For example: ON
        // (A.Codice=...) AND (A.Anno=...).
        sql.push_back("LEFT JOIN \"" + NomeBlocco(k) + "\" " + lettera);
        std::string on = "ON ";
        for (size_t i = 0; i < comuni.size(); ++i)
            on += (i ? ") AND (" : "(") + lettera + "." + comuni[i] + "=" + NomeQualificato(NomeBlocco(1), comuni[i]);
        sql.push_back(on + ")");
    }
    // from the third table on the joins nest left to right
    size_t primaTabella = 0;
    for (size_t i = 0; i < sql.size(); ++i)
        if (sql[i] == "FROM") primaTabella = i + 1;
    // With three blocks this gives ("R01.DB" LEFT JOIN "R02.DB" A ON (...)) LEFT JOIN "R03.DB" B
    // ON (...). Each k opens one more parenthesis before the first table and closes it after the
    // ON of block k-1.
    for (int k = 3; k <= blocchi; ++k) {
        sql[primaTabella] = "(" + sql[primaTabella];
        sql[primaTabella + 2 * static_cast<size_t>(k - 2)] += ")";
    }
    // A failing open shows the syntax error and records it in m_erroreMostrato.
    m_risposta.Chiudi();
    m_risposta.database = cartella;
    m_risposta.sql = sql;
    try {
        m_risposta.Apri();
    } catch (const std::exception &) {
        ui::showError(kErroreSintassi);
        m_erroreMostrato = true;
        return false;
    }
    return true;
}

// Expects m_risposta to hold the join from CuciTabelleSenzaBuchi: j common columns first, then n
// columns per block. For example, 2 common columns, 3 blocks and 11 columns give n=3, and block
// 2's slice starts at 2+1*3=5.
bool TFunzQuerForm::CuciTabelleConBuchi(int blocchi) {
    const std::string cartella = joinPath(m_ambiente.tabTempDir, cartellaBlocchi);
    const std::vector<FieldDef> campi = m_risposta.Campi();
    size_t j = 0;
    for (const FieldDef &f : Campi(cartella, 1))
        if (CampoComune(f.name)) ++j;
    const size_t n = blocchi > 0 ? (campi.size() - j) / static_cast<size_t>(blocchi) : 0;
    // the stitched rows, found again by the texts of their common values
    std::vector<std::vector<Value>> righe;
    // Keys are the texts of the first j values. emplace keeps the first row for a repeated key.
    std::map<std::vector<std::string>, size_t> indice;
    for (int r = 0; r < m_risposta.numeroRighe(); ++r) {
        std::vector<Value> riga;
        for (int c = 0; c < m_risposta.numeroColonne(); ++c) riga.push_back(m_risposta.valore(r, c));
        std::vector<std::string> chiave;
        for (size_t c = 0; c < j; ++c) chiave.push_back(Testo(riga[c]));
        indice.emplace(chiave, righe.size());
        righe.push_back(std::move(riga));
    }
    // Every block is read again, the first included, and each fills its own slice.
    for (int k = 1; k <= blocchi; ++k) {
        Table blocco(cartella, NomeBlocco(k));
        blocco.open();
        const std::vector<FieldDef> propri = blocco.definition().fields;
        std::vector<int> comuni, altri;
        for (int c = 0; c < static_cast<int>(propri.size()); ++c)
            (CampoComune(propri[static_cast<size_t>(c)].name) ? comuni : altri).push_back(c);
        const size_t inizio = j + static_cast<size_t>(k - 1) * n;
        for (blocco.first(); !blocco.eof(); blocco.next()) {
            std::vector<std::string> chiave;
            for (int c : comuni) chiave.push_back(Testo(blocco.field(c).value()));
            auto trovata = indice.find(chiave);
            // A key missing from the join gets a new row holding only its common values. All its
            // other cells stay empty until some block fills them.
            if (trovata == indice.end()) {
                std::vector<Value> nuova(campi.size());
                for (size_t c = 0; c < comuni.size() && c < j; ++c) nuova[c] = blocco.field(comuni[c]).value();
                trovata = indice.emplace(chiave, righe.size()).first;
                righe.push_back(std::move(nuova));
            }
            std::vector<Value> &riga = righe[trovata->second];
            // Copies the block's non-common values into its slice by position, only where the text
            // differs, and never past n columns or the row's end.
            for (size_t c = 0; c < altri.size() && c < n && inizio + c < riga.size(); ++c) {
                const Value v = blocco.field(altri[c]).value();
                if (Testo(v) != Testo(riga[inizio + c])) riga[inizio + c] = v;
            }
        }
    }
    // The stitched table is rebuilt from scratch with the joined answer's fields, and the answer
    // becomes SELECT * over it.
    Table rtmp(cartella, "RTMP.DB");
    if (rtmp.exists()) rtmp.deleteTable();
    tables::TableDef definizione;
    definizione.fields = campi;
    rtmp.createTable(definizione);
    rtmp.open(true);
    for (const auto &riga : righe) {
        rtmp.append();
        for (size_t c = 0; c < riga.size(); ++c) rtmp.field(static_cast<int>(c)).setValue(riga[c]);
        rtmp.post();
    }
    rtmp.close();
    m_risposta.database = cartella;
    m_risposta.sql = {"SELECT *", "FROM \"RTMP.DB\""};
    m_risposta.Apri();
    return true;
}

// Blocks are compatible when each has the same number of fields as the first and, position by
// position, the same name (ignoring case) and the same type. Sizes may differ.
bool TFunzQuerForm::AppendiTabelleCompatibili(int blocchi) {
    const std::string cartella = joinPath(m_ambiente.tabTempDir, cartellaBlocchi);
    const std::vector<FieldDef> primo = Campi(cartella, 1);
    for (int k = 2; k <= blocchi; ++k) {
        const std::vector<FieldDef> altro = Campi(cartella, k);
        if (altro.size() != primo.size()) return false;
        for (size_t c = 0; c < primo.size(); ++c)
            if (!equalsIgnoringCase(altro[c].name, primo[c].name) || altro[c].type != primo[c].type) return false;
    }
    return true;
}

bool TFunzQuerForm::AppendiTabelle(int blocchi) {
    if (!AppendiTabelleCompatibili(blocchi)) {
        ui::showError(kNonCompatibili);
        m_erroreMostrato = true;
        return false;
    }
    const std::string cartella = joinPath(m_ambiente.tabTempDir, cartellaBlocchi);
    Table rtmp(cartella, "RTMP.DB");
    if (rtmp.exists()) rtmp.deleteTable();
    tables::TableDef definizione;
    definizione.fields = Campi(cartella, 1);
    // a text column as long as the longest of any block, so that no appended text is cut
    for (int k = 2; k <= blocchi; ++k) {
        const std::vector<FieldDef> altro = Campi(cartella, k);
        for (size_t c = 0; c < definizione.fields.size(); ++c)
            definizione.fields[c].size = std::max(definizione.fields[c].size, altro[c].size);
    }
    rtmp.createTable(definizione);
    rtmp.open(true);
    // Blocks are appended in order, with values copied by position; the compatibility check keeps
    // the positions aligned.
    for (int k = 1; k <= blocchi; ++k) {
        Table blocco(cartella, NomeBlocco(k));
        blocco.open();
        for (blocco.first(); !blocco.eof(); blocco.next()) {
            rtmp.append();
            for (int c = 0; c < blocco.fieldCount(); ++c) rtmp.field(c).setValue(blocco.field(c).value());
            rtmp.post();
        }
    }
    rtmp.close();
    m_risposta.Chiudi();
    m_risposta.database = cartella;
    m_risposta.sql = {"SELECT *", "FROM \"RTMP.DB\""};
    m_risposta.Apri();
    return true;
}

} // namespace bpx::query
