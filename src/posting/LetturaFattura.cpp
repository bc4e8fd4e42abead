// The reading of an invoice for posting. Master data (document types, payment types, exceptions) are read
// once per object and kept: an analysis or a run over a long range costs the invoices' own reads.
#include "posting/LetturaFattura.h"

#include "common/Euro.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <algorithm>
#include <cmath>

namespace bpx {

using tables::Value;

namespace {

// A payment type counts as a bill when its Regole text contains this exact substring anywhere;
// Effetto is its only reader here.
constexpr const char *kRegolaRiba = "TipoPagamentoRiba=SI";

// Every text field goes through the trim, so padded values from the database compare equal to the
// codes they are checked against.
std::string Testo(const firebird::Query &q, const std::string &campo) { return trim(q.fieldByName(campo).asString()); }

} // namespace

// Both instalment cursors point at the same table: m_scadenze is ranged on one invoice at a time,
// m_scadenzePerCodice looks instalments up by CodiceInterno. m_scadenze is opened first and the
// second is opened beside it. The payment types table is opened too, for Effetto.
LetturaFattura::LetturaFattura(TDataModuleBrinaPX &dataModule, const ImpostazioniContabilizzazione &impostazioni,
                               bool acquisti)
    : m_dataModule(dataModule), m_impostazioni(impostazioni), m_acquisti(acquisti),
      m_query(dataModule.TabX().IBDatabase1(), dataModule.TabX().IBTransaction1()) {
    const std::string lavoroDir = dataModule.TabX().GetV("LavoroDir");
    const std::string scadenze = TabellaScadenze();
    for (tables::Table *t : {&m_scadenze, &m_scadenzePerCodice}) {
        t->setDirectory(joinPath(lavoroDir, scadenze));
        t->setFileName(scadenze + ".DB");
    }
    m_scadenzePerCodice.setIndexName("CodiceInterno");
    m_tipiPag.setDirectory(joinPath(lavoroDir, "INITAB/TIPIPAG"));
    m_tipiPag.setFileName("TIPIPAG.DB");
    m_scadenze.open();
    m_scadenzePerCodice.openBeside(m_scadenze);
    m_tipiPag.open();
}

// Builds the header from the query's current row. The person is the supplier for purchases and the
// customer otherwise. The five VAT slots map to fields IMPONIBILE1..5, IMPOSTA1..5 and CODIVA1..5.
// Protocol, registration date and reception time are filled only for purchases and stay at their
// defaults for sales.
TestataFattura LetturaFattura::Testata(const firebird::Query &q) const {
    TestataFattura f;
    f.id = Testo(q, "ID");
    f.linea = Testo(q, "LINEA");
    f.nDocumento = Testo(q, "NDOCUMENTO");
    f.dataDocumento = q.fieldByName("DATADOCUMENTO").asDate();
    f.codicePersona = Testo(q, m_acquisti ? "CODICEFORNITORE" : "CODICECLIENTE");
    f.tipoDocumento = Testo(q, "TIPODOCUMENTO");
    f.pagamento = q.fieldByName("PAGAMENTO").asInteger();
    f.registrato = Testo(q, "REGISTRATO");
    auto importo = [&](const char *campo) { return q.fieldByName(campo).asFloat(); };
    f.totaleDocumento = importo("TOTALEDOCUMENTO");
    f.totNettoDaPagare = importo("TOTNETTODAPAGARE");
    f.totaleImponibile = importo("TOTALEIMPONIBILE");
    f.totaleMerce = importo("TOTALEMERCE");
    f.totaleIva = importo("TOTALEIVA");
    f.speseBancarie = importo("SPESEBANCARIE");
    f.speseTrasporto = importo("SPESETRASPORTO");
    f.speseImballo = importo("SPESEIMBALLO");
    f.art15A = importo("ARTICOLO15A");
    f.art15B = importo("ARTICOLO15B");
    f.ritAcc = importo("RITACC");
    for (int k = 0; k < 5; ++k) {
        const std::string n = std::to_string(k + 1);
        f.imponibile[k] = q.fieldByName("IMPONIBILE" + n).asFloat();
        f.imposta[k] = q.fieldByName("IMPOSTA" + n).asFloat();
        f.codIva[k] = Testo(q, "CODIVA" + n);
    }
    if (m_acquisti) {
        f.nProtocollo = Testo(q, "NPROTOCOLLO");
        f.dataRegistrazione = Testo(q, "DATAREGISTRAZIONE");
        f.ricezione = Testo(q, "RECEPTION_TIME");
    }
    return f;
}

// The one query object is shared with every other lookup of this class, so it is closed and given
// new SQL here. Only the first matching row is turned into a header, and it is read while the
// guard holds the query open. The supplier is part of the key only for purchases. No row gives
// nullopt.
std::optional<TestataFattura> LetturaFattura::Rileggi(const std::string &linea, const Date &data,
                                                      const std::string &numero, const std::string &persona) {
    firebird::Query &q = m_query;
    q.close();
    q.clearSql();
    q.addLine(std::string("SELECT * FROM ") + TabellaFatture());
    q.addLine("WHERE LINEA = :LINEA AND DATADOCUMENTO = :DATADOCUMENTO AND NDOCUMENTO = :NDOCUMENTO");
    if (m_acquisti) q.addLine("AND CODICEFORNITORE = :CODICEFORNITORE");
    q.setParam("LINEA", linea);
    q.setParam("DATADOCUMENTO", data);
    q.setParam("NDOCUMENTO", numero);
    if (m_acquisti) q.setParam("CODICEFORNITORE", persona);
    firebird::QueryGuard lettura(q);
    if (q.eof()) return std::nullopt;
    return Testata(q);
}

// Results are cached per type, misses included. The return is nullptr when the type is too long
// for the column or has no TIPIDOC row. Account fields go through CodiceConto::ComeScritto, and
// the other fields are kept as trimmed text.
const TipoDocumentoContabile *LetturaFattura::TipoDocumento(const std::string &tipo) {
    auto it = m_tipiDoc.find(tipo);
    if (it == m_tipiDoc.end()) {
        std::optional<TipoDocumentoContabile> letto;
        // A type longer than the column names no row (and would only make the engine complain).
        if (m_dataModule.EntraNellaColonna("TIPIDOC", "TIPODOCUMENTO", tipo)) {
            firebird::Query &q = m_query;
            q.close();
            q.setSql("SELECT * FROM TIPIDOC WHERE TIPODOCUMENTO = :TIPODOCUMENTO");
            q.setParam("TIPODOCUMENTO", tipo);
            firebird::QueryGuard lettura(q);
            if (!q.eof()) {
                TipoDocumentoContabile t;
                auto s = [&](const char *c) { return Testo(q, c); };
                auto conto = [&](const char *c) { return CodiceConto::ComeScritto(Testo(q, c)); };
                t.causaleContabile = s("CAUSALECONTABILE");
                t.fatturaNotaCredito = s("FATTURANOTACREDITO");
                t.causaleGiro = s("CAUSALEGIROCASSAEFFETTI");
                t.speseBancarieConto = conto("SPESEBANCARIECONTO");
                t.speseBancarieDa = s("SPESEBANCARIEDA");
                t.trasportoConto = conto("SPESETRASPORTOCONTO");
                t.trasportoDa = s("SPESETRASPORTODA");
                t.imballoConto = conto("SPESEIMBALLOCONTO");
                t.imballoDa = s("SPESEIMBALLODA");
                t.art15AConto = conto("ARTICOLO15ACONTO");
                t.art15ADa = s("ARTICOLO15ADA");
                t.art15BConto = conto("ARTICOLO15BCONTO");
                t.art15BDa = s("ARTICOLO15BDA");
                t.ritenutaConto = conto("RITENUTADACCCONTO");
                t.ritenutaDa = s("RITENUTADACCDA");
                t.scontoConto = conto("SCSUTOTMERCECONTO");
                t.scontoDa = s("SCSUTOTMERCEDA");
                letto = t;
            }
        }
        // The empty optional is stored as well, so an unknown type is looked up only once per
        // object.
        it = m_tipiDoc.emplace(tipo, letto).first;
    }
    return it->second ? &*it->second : nullptr;
}

// The answer is cached per payment type. A type missing from TIPIPAG counts as not a bill, and
// that false is cached too.
bool LetturaFattura::Effetto(long long tipoPagamento) {
    if (auto it = m_effetti.find(tipoPagamento); it != m_effetti.end()) return it->second;
    const bool effetto = m_tipiPag.findKey({Value{tipoPagamento}}) &&
                         m_tipiPag.fieldByName("Regole").asString().find(kRegolaRiba) != std::string::npos;
    m_effetti.emplace(tipoPagamento, effetto);
    return effetto;
}

std::optional<std::string> LetturaFattura::CausaleEccezione(const std::string &tipoDocumento, long long tipoPagamento,
                                                            long long banca) {
    // Every bank below 1 shares key 0 and the query's IS NULL branch, so "no bank" values such as
    // 0 and -1 read the same exception row.
    const auto chiave = std::make_tuple(tipoDocumento, tipoPagamento, banca < 1 ? 0 : banca);
    if (auto it = m_eccezioni.find(chiave); it != m_eccezioni.end()) return it->second;
    std::optional<std::string> codice;
    if (m_dataModule.EntraNellaColonna("ECCCAUEFFETTI", "TIPODOCUMENTO", tipoDocumento)) {
        firebird::Query &q = m_query;
        q.close();
        q.setSql(std::string("SELECT CAUSALEGIROEFFETTI FROM ECCCAUEFFETTI WHERE TIPODOCUMENTO = :TIPO "
                             "AND TIPOPAGAMENTO = :PAGAMENTO AND ") +
                 (banca < 1 ? "CODICENSBANCA IS NULL" : "CODICENSBANCA = :BANCA"));
        q.setParam("TIPO", tipoDocumento);
        q.setParam("PAGAMENTO", tipoPagamento);
        if (banca >= 1) q.setParam("BANCA", banca);
        firebird::QueryGuard lettura(q);
        // Only the first row's code is taken. Nullopt means there is no exception row, or the type
        // does not fit the column.
        if (!q.eof()) codice = Testo(q, "CAUSALEGIROEFFETTI");
    }
    m_eccezioni.emplace(chiave, codice);
    return codice;
}

// Tells whether any exception for this type and payment is tied to a specific bank, as counted by
// a COUNT(*) over non-null CODICENSBANCA. The count is cached per pair.
bool LetturaFattura::EccezioniConBanca(const std::string &tipoDocumento, long long tipoPagamento) {
    const auto chiave = std::make_pair(tipoDocumento, tipoPagamento);
    if (auto it = m_eccezioniConBanca.find(chiave); it != m_eccezioniConBanca.end()) return it->second;
    bool esistono = false;
    if (m_dataModule.EntraNellaColonna("ECCCAUEFFETTI", "TIPODOCUMENTO", tipoDocumento)) {
        firebird::Query &q = m_query;
        q.close();
        q.setSql("SELECT COUNT(*) FROM ECCCAUEFFETTI WHERE TIPODOCUMENTO = :TIPO AND TIPOPAGAMENTO = :PAGAMENTO "
                 "AND CODICENSBANCA IS NOT NULL");
        q.setParam("TIPO", tipoDocumento);
        q.setParam("PAGAMENTO", tipoPagamento);
        firebird::QueryGuard lettura(q);
        esistono = !q.eof() && q.field(0).asInteger() > 0;
    }
    m_eccezioniConBanca.emplace(chiave, esistono);
    return esistono;
}

// Two lookups: the instalment by its CodiceInterno, then its group head by CodiceIntRaggrupp,
// whose CodiceNsBanca is returned. The result is 0 when either one is missing. Using the second
// cursor leaves m_scadenze's range and position intact while Rate loops over it.
long long LetturaFattura::RicavaCodiceNsBanca(double codiceInterno) {
    tables::Table &t = m_scadenzePerCodice;
    if (!t.findKey({Value{codiceInterno}})) return 0;
    const double capofila = t.fieldByName("CodiceIntRaggrupp").asFloat();
    if (!t.findKey({Value{capofila}})) return 0;
    return t.fieldByName("CodiceNsBanca").asInteger();
}

void LetturaFattura::ApriScadenze(const TestataFattura &f) {
    const std::vector<Value> chiave = {Value{f.dataDocumento}, Value{f.nDocumento}, Value{f.codicePersona}};
    // Both ends of the range are the same three-field key, so it covers every instalment of the
    // invoice whatever its NumeroRata.
    m_scadenze.setRange(chiave, chiave);   // which stands on the first
}

// Within the invoice's range: a cursor freed of its range would read ahead from the table's first
// instalments, which belong to other invoices.
bool LetturaFattura::PosizionaRata(const TestataFattura &f, long long numeroRata) {
    ApriScadenze(f);
    // The fourth key field picks the instalment within the invoice's range. The call returns false
    // when the invoice has no instalment with that number.
    return m_scadenze.findKey(
        {Value{f.dataDocumento}, Value{f.nDocumento}, Value{f.codicePersona}, Value{numeroRata}});
}

// Reads all of the invoice's instalments in index order. An instalment with no bank of its own
// that is grouped takes the bank of its group head. CheckSommeRata classifies the grouping and
// returns the group total through its out parameter.
std::vector<RataFattura> LetturaFattura::Rate(const TestataFattura &f) {
    std::vector<RataFattura> rate;
    tables::Table &s = m_scadenze;
    for (ApriScadenze(f); !s.eof(); s.next()) {
        RataFattura r;
        r.numeroRata = s.fieldByName("NumeroRata").asInteger();
        r.scadenza = s.fieldByName("DataScadenza").asDate();
        // The amount is rounded for the document date, so amounts before and after the euro
        // switch-over are handled by their own decimals.
        r.importo = Importo::DelDocumento(s.fieldByName("ImportoRata").asFloat(), f.dataDocumento);
        r.tipoPagamento = s.fieldByName("TipoPagamento").asInteger();
        r.effetto = Effetto(r.tipoPagamento);
        r.contabilizzato = s.fieldByName("Contabilizzato").asInteger();
        r.banca = s.fieldByName("CodiceNsBanca").asInteger();
        if (r.banca == 0 && s.fieldByName("Raggruppato").asInteger() > 0)
            r.banca = RicavaCodiceNsBanca(s.fieldByName("CodiceInterno").asFloat());
        double gruppo = 0;
        r.somme = TContabilizzaFattura::CheckSommeRata(s, gruppo);
        r.importoGruppo = Importo::DelDocumento(gruppo, f.dataDocumento);
        rate.push_back(r);
    }
    return rate;
}

// A positive withholding makes the net amount the one to pay. Example: total 1220, RITACC 200,
// TOTNETTODAPAGARE 1020 gives 1020. With no withholding the result is 1220.
Importo LetturaFattura::DaPagare(const TestataFattura &f) const {
    const bool ritenuta = Importo::DelDocumento(f.ritAcc, f.dataDocumento).Positivo();
    return Importo::DelDocumento(ritenuta ? f.totNettoDaPagare : f.totaleDocumento, f.dataDocumento);
}

// A positive causale2 overrides any exception. An exception code that is missing or not numeric
// yields 0, and Piano then skips the instalment.
long long LetturaFattura::CausaleGiro(const TestataFattura &f, const RataFattura &r, long long causale2) {
    if (causale2 > 0) return causale2;
    const std::optional<std::string> eccezione = CausaleEccezione(f.tipoDocumento, r.tipoPagamento, r.banca);
    return eccezione ? parseInteger(*eccezione).value_or(0) : 0;
}

// Every instalment's amount enters totaleRate, bill or not. Only bills with a positive reason code
// are planned, gathered into one GiroEffetti per reason code in order of first appearance. Each
// GiroEffetti holds its total and its instalment indexes with their amounts.
PianoEffetti LetturaFattura::Piano(const TestataFattura &f, const std::vector<RataFattura> &rate, long long causale2) {
    const bool sommaUniti = m_impostazioni.EffettiSommaUniti == 1;
    const bool noCheck = m_impostazioni.EffettiNoCheckCont == 1;
    PianoEffetti piano;
    Importo totaleRate = Importo::DelDocumento(0, f.dataDocumento);
    for (size_t i = 0; i < rate.size(); ++i) {
        const RataFattura &r = rate[i];
        totaleRate += r.importo;
        if (!r.effetto) continue;
        const long long causale = CausaleGiro(f, r, causale2);
        if (causale <= 0) continue;
        // The amount of the bill by its grouping; a member of a group posted through its head is only flagged.
        std::optional<Importo> importo;
        switch (r.somme) {
        // Irregular groups are recorded by index and given no amount at all.
        case EsitoSommeRata::Irregolare: piano.irregolari.push_back(i); continue;
        case EsitoSommeRata::NonSommata: importo = r.importo; break;
        // With EffettiSommaUniti at 1, the head posts the group total and the members post
        // nothing. Example: head 300 and member 700 in a group of 1000 give one bill of 1000.
        // Otherwise they give two bills, 300 and 700.
        case EsitoSommeRata::Capofila: importo = sommaUniti ? r.importoGruppo : r.importo; break;
        case EsitoSommeRata::Membro: if (!sommaUniti) importo = r.importo; break;
        case EsitoSommeRata::CapofilaConNote: importo = r.importoGruppo; break;
        case EsitoSommeRata::MembroConNote: break;
        }
        if (!importo) {
            // A member left without an amount is listed only when the instalment's own flag
            // decides posting and that flag is not yet 1.
            if (!noCheck && r.contabilizzato != 1) piano.membri.push_back(i);
            continue;
        }
        // Under EffettiNoCheckCont the invoice's REGISTRATO decides whether a bill was already
        // posted. Otherwise the instalment's Contabilizzato decides. Zero or negative amounts are
        // skipped as well.
        const bool giaContabilizzato = noCheck ? f.Registrata() : r.contabilizzato == 1;
        if (!importo->Positivo() || giaContabilizzato) continue;
        auto giro = std::find_if(piano.giri.begin(), piano.giri.end(),
                                 [&](const GiroEffetti &g) { return g.causale == causale; });
        if (giro == piano.giri.end())
            giro = piano.giri.insert(piano.giri.end(), GiroEffetti{causale, Importo::DelDocumento(0, f.dataDocumento), {}});
        giro->totale += *importo;
        giro->effetti.push_back({i, *importo});
    }
    // Example: 1020 to pay against instalments of 500 and 500 leaves a difference of 20. Equal
    // totals leave zero.
    piano.differenza = DaPagare(f) - totaleRate;
    return piano;
}

// Checks each header amount against the decimals allowed on the document date. It returns the
// first field that does not fit, in the listed order, as its name and formatted value. Nullopt
// means every amount fits.
std::optional<std::string> TestataFattura::ImportoConTroppiDecimali() const {
    const int decimali = DecimaliDocumento(dataDocumento);
    std::vector<std::pair<std::string, double>> importi = {
        {"TOTALEDOCUMENTO", totaleDocumento}, {"TOTNETTODAPAGARE", totNettoDaPagare},
        {"TOTALEIMPONIBILE", totaleImponibile}, {"TOTALEMERCE", totaleMerce}, {"TOTALEIVA", totaleIva},
        {"SPESEBANCARIE", speseBancarie}, {"SPESETRASPORTO", speseTrasporto}, {"SPESEIMBALLO", speseImballo},
        {"ARTICOLO15A", art15A}, {"ARTICOLO15B", art15B}, {"RITACC", ritAcc}};
    for (int k = 0; k < 5; ++k) {
        importi.emplace_back("IMPONIBILE" + std::to_string(k + 1), imponibile[k]);
        importi.emplace_back("IMPOSTA" + std::to_string(k + 1), imposta[k]);
    }
    for (const auto &[campo, valore] : importi)
        if (!Importo::NeiDecimali(valore, decimali)) return campo + " " + formatFloat(valore);
    return std::nullopt;
}

} // namespace bpx
