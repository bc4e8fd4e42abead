// The query store. Every operation restricts a table to one key with a range on its primary index and
// reads or deletes inside it, so that other keys are never touched.
#include "query/StoricoQuery.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"

#include <cmath>

namespace bpx::query {

using tables::Table;
using tables::Value;

namespace {

// Builds the table at lavoroDir/cartella/file. When the table does not exist, it first creates the
// folder and then the table from the given definition, so the open call that follows has something
// to open.
std::unique_ptr<Table> ApriTabellaStore(const std::string &lavoroDir, const char *cartella, const char *file,
                                        const tables::TableDef &definizione) {
    auto t = std::make_unique<Table>(joinPath(lavoroDir, cartella), file);
    if (!t->exists()) {
        makeDirectories(t->directory());
        t->createTable(definizione);
    }
    t->open();
    return t;
}

// The empty index name selects the primary index. Both ends of the range are the same (codice1,
// codice2) pair, so only that key's rows are visible, and first() puts the cursor on the first of
// them. Every caller lifts the range with cancelRange when it is done.
void Restringi(Table &t, const ChiaveQuery &k) {
    t.setIndexName({});
    t.setRange({Value(static_cast<long long>(k.codice1)), Value(k.codice2)},
               {Value(static_cast<long long>(k.codice1)), Value(k.codice2)});
    t.first();
}

// Deletes the record under the cursor until the view reports empty. It is called only while a
// key's range is set, so only that key's rows are removed.
void SvuotaIntervallo(Table &t) {
    t.first();
    while (!t.isEmpty()) t.deleteRecord();
}

// The row as its display texts: what the comparison goes by.
std::array<std::string, 4> Testi(const RigaDefinizione &r) {
    // Only these four texts count: two rows with equal number, name, shown flag and condition
    // compare equal whatever else they hold.
    return {std::to_string(r.numero), r.nome, std::to_string(r.mostra), r.condizione};
}

} // namespace

// Plain digits with no separator, so 1000 gives "1000".
std::string TestoNumeroCatena(long long numero) { return std::to_string(numero); }

// The text is trimmed before parsing. A number with a fraction, such as 2.5, is rejected like text
// that is no number at all; "1000" gives 1000.
std::optional<long long> LeggiNumeroCatena(const std::string &condizione) {
    const std::optional<double> n = parseNumber(trim(condizione));
    if (!n || *n != std::floor(*n)) return std::nullopt;
    return static_cast<long long>(*n);
}

// Walks the rows in order. The previous link is seen only when the first row is a chain row named
// kQueryPrecedente. Affiancata is tested before bloccata is set, so the block row itself does not
// count: [Blocco, plain] gives bloccata and affiancata, while [plain, Blocco] gives only bloccata.
// Any chain row sets concatenata, and one named kQuerySuccessiva also sets successivaDisponibile.
StatoCaricamento StatoDaRighe(const Definizione &righe) {
    StatoCaricamento s;
    s.caricata = !righe.empty();
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaDefinizione &r = righe[i];
        if (i == 0 && r.tipo(TipoRiga::Catena) && r.nome == kQueryPrecedente) s.precedenteDisponibile = true;
        if (s.bloccata && !r.tipo(TipoRiga::Catena)) s.affiancata = true;
        if (r.tipo(TipoRiga::Blocco)) s.bloccata = true;
        if (r.tipo(TipoRiga::Catena)) {
            s.concatenata = true;
            if (r.nome == kQuerySuccessiva) s.successivaDisponibile = true;
        }
    }
    return s;
}

tables::TableDef DefinizioneStoQuer() {
    tables::TableDef d;
    d.fields = {{"Codice", tables::FieldType::Float, 0, false},
                {"Titolo", tables::FieldType::String, 60, false},
                {"Tabella", tables::FieldType::String, 12, false},
                {"Percorso", tables::FieldType::String, 120, false}};
    d.primaryKey = {"Codice"};
    return d;
}

// Scans the whole catalogue in order and compares codes as exact doubles; the first match wins. A
// missing catalogue is not created here.
std::optional<VoceCatalogo> CercaNelCatalogo(const std::string &lavoroDir, double codice) {
    Table t(joinPath(lavoroDir, kCartellaStoQuer), "STOQUER.DB");
    if (!t.exists()) return std::nullopt;
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        if (t.fieldByName("Codice").asFloat() != codice) continue;
        VoceCatalogo v;
        v.codice = codice;
        v.titolo = t.fieldByName("Titolo").asString();
        v.tabella = t.fieldByName("Tabella").asString();
        v.percorso = t.fieldByName("Percorso").asString();
        return v;
    }
    return std::nullopt;
}

// The two store tables are opened in declaration order, definitions first and then the looks.
StoricoQuery::StoricoQuery(const std::string &lavoroDir)
    : m_stoInt(ApriTabellaStore(lavoroDir, kCartellaStoInt, "STOINT.DB", DefinizioneStoInt())),
      m_stoAsp(ApriTabellaStore(lavoroDir, kCartellaStoAsp, "STOASP.DB", DefinizioneStoAsp())) {}

StoricoQuery::~StoricoQuery() = default;

// Leaves the definitions table unrestricted again once the key's rows are read.
Definizione StoricoQuery::Righe(const ChiaveQuery &chiave) {
    Restringi(*m_stoInt, chiave);
    Definizione righe = LeggiDefinizione(*m_stoInt);
    m_stoInt->cancelRange();
    return righe;
}

// When nothing is stored, the default state (caricata false) is returned and intTmp keeps its
// records.
StatoCaricamento StoricoQuery::Carica(const ChiaveQuery &chiave, Table &intTmp) {
    const Definizione righe = Righe(chiave);
    if (righe.empty()) return {};
    ScriviDefinizione(intTmp, righe);
    return StatoDaRighe(righe);
}

void StoricoQuery::Salva(const ChiaveQuery &chiave, Table &intTmp) {
    Salva(chiave, LeggiDefinizione(intTmp));
}

// Clears the key's rows and lifts the range before appending. Each new record carries the key's
// two codes, so it falls under the same key; an empty definition just deletes the key.
void StoricoQuery::Salva(const ChiaveQuery &chiave, const Definizione &righe) {
    Restringi(*m_stoInt, chiave);
    SvuotaIntervallo(*m_stoInt);
    m_stoInt->cancelRange();
    for (const RigaDefinizione &r : righe) {
        m_stoInt->append();
        m_stoInt->fieldByName("Codice1").setInteger(chiave.codice1);
        m_stoInt->fieldByName("Codice2").setFloat(chiave.codice2);
        m_stoInt->fieldByName("Numero").setInteger(r.numero);
        m_stoInt->fieldByName("Nome").setString(r.nome);
        m_stoInt->fieldByName("Mostra").setInteger(r.mostra);
        m_stoInt->fieldByName("Condizione").setString(r.condizione);
        m_stoInt->post();
    }
}

bool StoricoQuery::Confronta(const ChiaveQuery &chiave, Table &intTmp) {
    return Confronta(chiave, LeggiDefinizione(intTmp));
}

// "Differs" is also the answer when nothing is stored, so an empty definition against an empty key
// still returns true. Rows are compared position by position, so the same rows in another order
// differ.
bool StoricoQuery::Confronta(const ChiaveQuery &chiave, const Definizione &righe) {
    const Definizione memorizzate = Righe(chiave);
    if (memorizzate.empty() || memorizzate.size() != righe.size()) return true;
    for (size_t i = 0; i < righe.size(); ++i)
        if (Testi(righe[i]) != Testi(memorizzate[i])) return true;
    return false;
}

// Definitions are always deleted; the looks table is restricted and emptied only on request.
void StoricoQuery::Elimina(const ChiaveQuery &chiave, bool ancheAspetto) {
    Restringi(*m_stoInt, chiave);
    SvuotaIntervallo(*m_stoInt);
    m_stoInt->cancelRange();
    if (ancheAspetto) {
        Restringi(*m_stoAsp, chiave);
        SvuotaIntervallo(*m_stoAsp);
        m_stoAsp->cancelRange();
    }
}

// Only Codice1 is bounded here, so every chain number is in the view, and last() lands on the
// highest one. The number is floored before adding 1: stored chains 1, 2 and 5 give 6.
int StoricoQuery::NumeroQuerySuccessiva() {
    m_stoInt->setIndexName({});
    m_stoInt->setRange({Value(static_cast<long long>(2000))}, {Value(static_cast<long long>(2000))});
    m_stoInt->last();
    const int numero = m_stoInt->isEmpty() ? 1 : static_cast<int>(std::floor(m_stoInt->fieldByName("Codice2").asFloat())) + 1;
    m_stoInt->cancelRange();
    return numero;
}

// Reads the key's rows from the first one to the end of the range, in index order.
std::vector<AspettoColonna> StoricoQuery::Aspetto(const ChiaveQuery &chiave) {
    std::vector<AspettoColonna> righe;
    Restringi(*m_stoAsp, chiave);
    for (; !m_stoAsp->eof(); m_stoAsp->next()) {
        auto intero = [this](const char *campo) { return static_cast<int>(m_stoAsp->fieldByName(campo).asInteger()); };
        righe.push_back({intero("NCampo"), m_stoAsp->fieldByName("NomeCampo").asString(), intero("Dim"),
                         intero("Vis"), intero("Pos"), intero("Raggruppa")});
    }
    m_stoAsp->cancelRange();
    return righe;
}

// Same replace pattern as Salva: clear the key, lift the range, then append one record per column
// look.
void StoricoQuery::SalvaAspetto(const ChiaveQuery &chiave, const std::vector<AspettoColonna> &aspetto) {
    Restringi(*m_stoAsp, chiave);
    SvuotaIntervallo(*m_stoAsp);
    m_stoAsp->cancelRange();
    for (const AspettoColonna &a : aspetto) {
        m_stoAsp->append();
        m_stoAsp->fieldByName("Codice1").setInteger(chiave.codice1);
        m_stoAsp->fieldByName("Codice2").setFloat(chiave.codice2);
        m_stoAsp->fieldByName("NCampo").setInteger(a.nCampo);
        m_stoAsp->fieldByName("NomeCampo").setString(a.nomeCampo);
        m_stoAsp->fieldByName("Dim").setInteger(a.dim);
        m_stoAsp->fieldByName("Vis").setInteger(a.vis);
        m_stoAsp->fieldByName("Pos").setInteger(a.pos);
        m_stoAsp->fieldByName("Raggruppa").setInteger(a.raggruppa);
        m_stoAsp->post();
    }
}

} // namespace bpx::query
