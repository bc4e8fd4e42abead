// The batch posting run. Amounts of a document are rounded with Arrotonda to its decimals (2 in euro, 0
// in lire); the tolerance of the bills' difference is the document's (0.01 or 1).
//
// Crash safety. An invoice's writes cannot commit as one (the journal header and lines are two table
// files, the bills' flags a third, REGISTRATO lives in the company database), so each invoice is a unit
// recorded in the note of RipristinoContabilizzazione.h: the note names the invoice, then each entry just
// before its header is stored and each bill flag just before it is set, and is emptied once the
// write-back of REGISTRATO is committed. The run settles a note left by a dead run before it posts
// (an uncommitted invoice is taken back whole and listed again by the next analysis), and a stop inside
// an invoice (an error box, a database error) takes that invoice back at once. So after any end of a
// run — finished, stopped or killed — and the next start, every entry is whole (no header without its
// lines, no line without its header), no invoice is posted twice, none is lost, and the numbers, read
// from the journal itself or from a generator that only grows, are never behind it.
// Against double posting the run also re-reads REGISTRATO of each invoice before posting it (a second
// run over the same list posts nothing), and, finding in the journal an invoice entry already written
// for an invoice still unposted (a journal written by an older program that died before its
// write-back), marks the invoice with that entry instead of posting it again — provided the entry has its
// lines and balances; an incomplete one is reported and the invoice left alone for a check by hand.
#include "posting/EsecuzioneContabilizzazione.h"

#include "common/Arrotonda.h"
#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Interrupt.h"
#include "posting/ContabilizzaFattura.h"
#include "posting/RipristinoContabilizzazione.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace bpx {

using tables::Value;
namespace lf = lista_fatture;

namespace {

constexpr int kRateGestite = 24;   // instalments of an invoice beyond these are ignored

// The run stops: the message has been shown.
struct ArrestoEsecuzione {
    std::string messaggio;
};

struct RecordLista {
    Date dataDocumento;
    std::string nDocumento, status, codicePersona;
    long long causale2 = 0;
};

struct TipoDocumentoLetto {
    std::string fatturaNotaCredito;
    long long causaleContabile = 0, causaleGiro = 0;
    std::string speseBancarieConto, speseBancarieDa, trasportoConto, trasportoDa, imballoConto, imballoDa;
    std::string art15AConto, art15ADa, art15BConto, art15BDa, ritenutaConto, ritenutaDa, scontoConto, scontoDa;
};

// The invoice header as re-read before posting.
struct FatturaLetta {
    std::string id, nDocumento, codicePersona, tipoDocumento, nProtocollo, dataRegistrazione;
    Date dataDocumento;
    long long pagamento = 0;
    bool registrato = false;
    double totaleDocumento = 0, totNettoDaPagare = 0, totaleImponibile = 0, totaleMerce = 0;
    double speseBancarie = 0, speseTrasporto = 0, speseImballo = 0, art15A = 0, art15B = 0, ritAcc = 0;
    double imponibile[5] = {}, imposta[5] = {};
    long long codIva[5] = {};
};

class Esecuzione {
public:
    Esecuzione(TDataModuleBrinaPX &dm, const ImpostazioniContabilizzazione &imp, const ParametriContabilizzazione &par,
               EsitoContabilizzazione &esito)
        : m_dm(dm), m_imp(imp), m_par(par), m_esito(esito), m_lavoroDir(dm.TabX().GetV("LavoroDir")),
          m_query(dm.TabX().IBDatabase1(), dm.TabX().IBTransaction1()),
          m_queryAux(dm.TabX().IBDatabase1(), dm.TabX().IBTransaction1()) {}

    void Esegui(tables::Table &lista, const EsecuzioneContabilizzazione::Avanzamento &avanzamento);

private:
    const char *TabellaFatture() const { return m_par.Acquisti ? "FATTURECAR" : "FATTURE"; }
    const char *TabellaScadenze() const { return m_par.Acquisti ? "SCADFOR" : "SCADCLI"; }
    bool Effetti() const { return m_par.Tipo != TipoContabilizzazione::SoloFatture; }
    bool Fatture() const { return m_par.Tipo != TipoContabilizzazione::SoloEffetti; }
    std::string Descrizione(const RecordLista &r) const {
        return std::string(m_par.Acquisti ? "Ft. car. del " : "Ft. del ") + r.dataDocumento.toItalian() + " N° " +
               r.nDocumento;
    }

    std::vector<RecordLista> LeggiLista(tables::Table &lista);
    void Fattura(const RecordLista &r);
    std::optional<FatturaLetta> RileggiFattura(const RecordLista &r);
    const TipoDocumentoLetto *TipoDocumento(const std::string &tipo);
    long long RegistraFattura(const RecordLista &r, const FatturaLetta &f, const TipoDocumentoLetto &t,
                              const FatturaDaContabilizzare &daContabilizzare);
    long long Effetti(const RecordLista &r, const FatturaLetta &f, const TipoDocumentoLetto &t, double daPagare,
                      long long codice);
    void ControllaSaldo(long long codice, const RecordLista &r);
    bool RegistrazioneIntera(long long codice);
    void ScriviRegistrato(const FatturaLetta &f, long long codice, long long nRegistrazione);
    bool Effetto(long long tipoPagamento);
    long long CausaleGiroDaEccezioni(const std::string &tipoDocumento, long long tipoPagamento, long long banca);
    long long BancaDellaRata();
    void AnnullaFattura();

    TDataModuleBrinaPX &m_dm;
    const ImpostazioniContabilizzazione &m_imp;
    const ParametriContabilizzazione &m_par;
    EsitoContabilizzazione &m_esito;
    std::string m_lavoroDir;
    firebird::Query m_query, m_queryAux;
    std::unique_ptr<TContabilizzaFattura> m_motore;
    std::unique_ptr<NotaContabilizzazione> m_nota;
    tables::Table m_tipiPag, m_scadenze, m_scadenzePerCodice, m_righe;
    double m_tolleranza = 0.01;
    bool m_fatturaInCorso = false;
    std::map<std::string, std::optional<TipoDocumentoLetto>> m_tipiDoc;
    std::map<long long, bool> m_effetti;
    std::map<std::tuple<std::string, long long, long long>, long long> m_eccezioni;
};

std::vector<RecordLista> Esecuzione::LeggiLista(tables::Table &t) {
    // Read through the caller's cursor (the analysis may hold the list exclusively), which is put back
    // where it stood.
    const bool aperta = t.isOpen();
    if (!aperta) t.open();
    const tables::Bookmark dove = t.bookmark();
    std::vector<RecordLista> righe;
    for (t.first(); !t.eof(); t.next()) {
        RecordLista r;
        r.dataDocumento = t.fieldByName(lf::kDataDocumento).asDate();
        r.nDocumento = t.fieldByName(lf::kNDocumento).asString();
        r.status = trim(t.fieldByName(lf::kStatus).asString());
        r.codicePersona = t.fieldByName(lf::kCodicePersona).asString();
        r.causale2 = t.fieldByName(lf::kCausale2).asInteger();
        righe.push_back(std::move(r));
    }
    if (!aperta) t.close();
    else if (dove.valid() && t.bookmarkValid(dove)) t.gotoBookmark(dove);
    return righe;
}

void Esecuzione::Esegui(tables::Table &lista, const EsecuzioneContabilizzazione::Avanzamento &avanzamento) {
    const bool acq = m_par.Acquisti;
    m_motore = std::make_unique<TContabilizzaFattura>(m_dm, m_imp);
    m_tipiPag.setDirectory(joinPath(m_lavoroDir, "INITAB/TIPIPAG"));
    m_tipiPag.setFileName("TIPIPAG.DB");
    m_tipiPag.open();

    if (!m_motore->HaBlocco()) {
        ui::showWarning(std::string("Attenzione: Impossibile procedere alla contabilizzazione delle fatture") +
                        (acq ? " di carico" : "") + ". La tabella della prima nota è utilizzata da un altro utente");
        return;
    }
    // Whatever a run that died left half written is settled before anything else is read.
    RipristinaContabilizzazione(m_dm);
    m_nota = std::make_unique<NotaContabilizzazione>(m_dm.CartellaPNota);
    m_motore->PrimaDellaTestata = [this](long long codice, const Date &data, long long numero) {
        m_nota->Registrazione(codice, data, numero);
    };

    const std::vector<RecordLista> righe = LeggiLista(lista);
    m_esito.Elencate = static_cast<long long>(righe.size());
    if (righe.empty()) {
        ui::showWarning(acq ? "Generare prima la lista fatture di carico" : "Generare prima la lista fatture");
        return;
    }
    if (!ui::confirmYesNo(acq ? "Confermare contabilizzazione fatture di carico?" : "Confermare contabilizzazione fatture?"))
        return;
    m_esito.Avviata = true;

    m_scadenze.setDirectory(joinPath(m_lavoroDir, TabellaScadenze()));
    m_scadenze.setFileName(std::string(TabellaScadenze()) + ".DB");
    m_scadenze.open();
    m_scadenzePerCodice.setDirectory(m_scadenze.directory());
    m_scadenzePerCodice.setFileName(m_scadenze.fileName());
    m_scadenzePerCodice.setIndexName("CodiceInterno");
    m_scadenzePerCodice.open();
    m_righe.setDirectory(m_dm.CartellaPNotaMov);
    m_righe.setFileName("PNOTAMOV.DB");
    m_righe.open();

    tables::Table testate(m_dm.CartellaPNota, "PNOTA.DB"), movimenti(m_dm.CartellaPNotaMov, "PNOTAMOV.DB");
    testate.open();
    movimenti.open();
    const long long testatePrima = testate.recordCount(), righePrima = movimenti.recordCount();
    auto conta = [&] {
        testate.refresh();
        movimenti.refresh();
        m_esito.Registrazioni = testate.recordCount() - testatePrima;
        m_esito.Righe = movimenti.recordCount() - righePrima;
    };

    long long esaminate = 0;
    try {
        for (const RecordLista &r : righe) {
            // The host was asked to stop: never inside an invoice, so between two of them.
            if (ui::interruptRequested())
                throw ArrestoEsecuzione{"Contabilizzazione interrotta su richiesta dopo " + std::to_string(esaminate) +
                                        " fatture esaminate su " + std::to_string(m_esito.Elencate)};
            m_tolleranza = m_imp.Tolleranza(r.dataDocumento);
            if (r.status.empty()) Fattura(r);
            else ++m_esito.Rifiutate;
            if (avanzamento) avanzamento(++esaminate, m_esito.Elencate);
        }
    } catch (const ArrestoEsecuzione &a) {
        m_esito.Errore = a.messaggio;
        AnnullaFattura();
        conta();
        return;
    } catch (const std::exception &e) {
        m_esito.Errore = e.what();
        AnnullaFattura();
        ui::showError(e.what());
        conta();
        return;
    }
    conta();
    m_esito.Terminata = true;
    ui::showInformation("Contabilizzazione terminata");
}

// An invoice stopped half way is taken back whole: its uncommitted write-back is dropped, then the note
// undoes its entries and bill flags, exactly as after a crash.
void Esecuzione::AnnullaFattura() {
    if (!m_fatturaInCorso) return;
    m_fatturaInCorso = false;
    try {
        firebird::Transaction &tr = m_dm.TabX().IBTransaction1();
        if (tr.active()) tr.rollbackRetaining();
        // Still under the engine's lock, so that nobody posts between the stop and the undo.
        RipristinaContabilizzazione(m_dm);
    } catch (const std::exception &e) {
        // The note stays: the next run or analysis settles it.
        ui::showError(std::string("Errore nell'annullamento della fattura interrotta: ") + e.what());
    }
}

std::optional<FatturaLetta> Esecuzione::RileggiFattura(const RecordLista &r) {
    firebird::Query &q = m_query;
    q.close();
    q.clearSql();
    q.addLine(std::string("SELECT * FROM ") + TabellaFatture());
    q.addLine("WHERE LINEA = :LINEA AND DATADOCUMENTO = :DATADOCUMENTO AND NDOCUMENTO = :NDOCUMENTO");
    if (m_par.Acquisti) q.addLine("AND CODICEFORNITORE = :CODICEFORNITORE");
    q.setParam("LINEA", m_par.Linea);
    q.setParam("DATADOCUMENTO", r.dataDocumento);
    q.setParam("NDOCUMENTO", r.nDocumento);
    if (m_par.Acquisti) q.setParam("CODICEFORNITORE", r.codicePersona);
    q.open();
    if (q.eof()) {
        q.close();
        return std::nullopt;
    }
    FatturaLetta f;
    auto num = [&](const char *c) { return Arrotonda(m_imp.Decimali(r.dataDocumento), q.fieldByName(c).asFloat()); };
    f.id = q.fieldByName("ID").asString();
    f.nDocumento = q.fieldByName("NDOCUMENTO").asString();
    f.dataDocumento = q.fieldByName("DATADOCUMENTO").asDate();
    f.codicePersona = q.fieldByName(m_par.Acquisti ? "CODICEFORNITORE" : "CODICECLIENTE").asString();
    f.tipoDocumento = q.fieldByName("TIPODOCUMENTO").asString();
    f.pagamento = q.fieldByName("PAGAMENTO").asInteger();
    f.registrato = trim(q.fieldByName("REGISTRATO").asString()) == "1";
    f.totaleDocumento = q.fieldByName("TOTALEDOCUMENTO").asFloat();
    f.totNettoDaPagare = q.fieldByName("TOTNETTODAPAGARE").asFloat();
    f.totaleImponibile = num("TOTALEIMPONIBILE");
    f.totaleMerce = num("TOTALEMERCE");
    f.speseBancarie = num("SPESEBANCARIE");
    f.speseTrasporto = num("SPESETRASPORTO");
    f.speseImballo = num("SPESEIMBALLO");
    f.art15A = num("ARTICOLO15A");
    f.art15B = num("ARTICOLO15B");
    f.ritAcc = num("RITACC");
    for (int k = 0; k < 5; ++k) {
        const std::string n = std::to_string(k + 1);
        f.imponibile[k] = q.fieldByName("IMPONIBILE" + n).asFloat();
        f.imposta[k] = q.fieldByName("IMPOSTA" + n).asFloat();
        f.codIva[k] = q.fieldByName("CODIVA" + n).asInteger();
    }
    if (m_par.Acquisti) {
        f.nProtocollo = trim(q.fieldByName("NPROTOCOLLO").asString());
        f.dataRegistrazione = q.fieldByName("DATAREGISTRAZIONE").asString();
    }
    q.close();
    return f;
}

const TipoDocumentoLetto *Esecuzione::TipoDocumento(const std::string &tipo) {
    auto it = m_tipiDoc.find(tipo);
    if (it == m_tipiDoc.end()) {
        firebird::Query &q = m_queryAux;
        q.close();
        q.setSql("SELECT * FROM TIPIDOC WHERE TIPODOCUMENTO = :TIPODOCUMENTO");
        q.setParam("TIPODOCUMENTO", tipo);
        q.open();
        std::optional<TipoDocumentoLetto> letto;
        if (!q.eof()) {
            TipoDocumentoLetto t;
            auto s = [&](const char *c) { return trim(q.fieldByName(c).asString()); };
            t.fatturaNotaCredito = s("FATTURANOTACREDITO");
            t.causaleContabile = q.fieldByName("CAUSALECONTABILE").asInteger();
            t.causaleGiro = q.fieldByName("CAUSALEGIROCASSAEFFETTI").asInteger();
            t.speseBancarieConto = s("SPESEBANCARIECONTO");
            t.speseBancarieDa = s("SPESEBANCARIEDA");
            t.trasportoConto = s("SPESETRASPORTOCONTO");
            t.trasportoDa = s("SPESETRASPORTODA");
            t.imballoConto = s("SPESEIMBALLOCONTO");
            t.imballoDa = s("SPESEIMBALLODA");
            t.art15AConto = s("ARTICOLO15ACONTO");
            t.art15ADa = s("ARTICOLO15ADA");
            t.art15BConto = s("ARTICOLO15BCONTO");
            t.art15BDa = s("ARTICOLO15BDA");
            t.ritenutaConto = s("RITENUTADACCCONTO");
            t.ritenutaDa = s("RITENUTADACCDA");
            t.scontoConto = s("SCSUTOTMERCECONTO");
            t.scontoDa = s("SCSUTOTMERCEDA");
            letto = t;
        }
        q.close();
        it = m_tipiDoc.emplace(tipo, letto).first;
    }
    return it->second ? &*it->second : nullptr;
}

void Esecuzione::Fattura(const RecordLista &r) {
    const std::string descrizione = Descrizione(r);
    const std::optional<FatturaLetta> letta = RileggiFattura(r);
    if (!letta) {
        const std::string testo = std::string("Errore grave: è sparita una fattura") + (m_par.Acquisti ? " di carico" : "") +
                                  ": " + descrizione;
        ui::showError(testo);
        throw ArrestoEsecuzione{testo};
    }
    const FatturaLetta &f = *letta;
    const TipoDocumentoLetto *t = TipoDocumento(f.tipoDocumento);
    if (!t) {
        const std::string testo = "Errore grave su tipo documento: " + descrizione;
        ui::showError(testo);
        throw ArrestoEsecuzione{testo};
    }
    // Posted since the analysis (a second run over the same list, another window): not again.
    if (Fatture() && f.registrato) {
        ++m_esito.GiaRegistrate;
        m_esito.Riepilogo += "\r\n" + descrizione + " già contabilizzata: non contabilizzata di nuovo";
        return;
    }

    const int decimali = m_imp.Decimali(r.dataDocumento);
    const double netto = Arrotonda(decimali, f.totaleImponibile - f.speseBancarie - f.speseTrasporto - f.speseImballo);
    const double daPagare = Arrotonda(decimali, f.ritAcc > 0 ? f.totNettoDaPagare : f.totaleDocumento);

    FatturaDaContabilizzare d;
    d.Causale = static_cast<int>(t->causaleContabile);
    d.NDocumento = f.nDocumento;
    d.DataDocumento = f.dataDocumento;
    d.TotaleDocumento = f.totaleDocumento;
    d.TotaleImponibile = f.totaleImponibile;
    d.NettoMerce = netto;
    d.CodicePersona = f.codicePersona;
    d.Pagamento = f.pagamento;
    d.Genere = GenereDaTipoDocumento(t->fatturaNotaCredito);
    d.Acquisto = m_par.Acquisti;
    d.IdFattura = f.id;
    if (m_par.Acquisti) {
        d.NProtocollo = f.nProtocollo;
        d.DataRegistrazione = f.dataRegistrazione;
    }

    m_nota->Fattura(TabellaFatture(), f.id, Fatture());
    m_fatturaInCorso = true;

    long long codice = -1, nRegistrazione = -1;
    bool registrata = false;
    if (Fatture()) {
        const long long esistente = m_motore->CercaRegistrazioneFattura(d);
        if (esistente >= 0 && !RegistrazioneIntera(esistente)) {
            // Not the invoice's entry as posting writes it: neither posted again nor marked with it.
            m_nota->Chiudi();
            m_fatturaInCorso = false;
            ++m_esito.NonRegistrate;
            m_esito.Riepilogo += "\r\n" + descrizione + ": registrazione incompleta o squadrata già presente in prima "
                                 "nota (cod.int: " + std::to_string(esistente) + "), fattura non contabilizzata: verificare";
            return;
        }
        if (esistente >= 0) {
            if (m_par.Acquisti) nRegistrazione = m_motore->OttieniNRegistrazione(esistente);
            ScriviRegistrato(f, esistente, nRegistrazione);
            m_nota->Chiudi();
            m_fatturaInCorso = false;
            ++m_esito.Segnate;
            m_esito.Riepilogo += "\r\n" + descrizione + ": registrazione già presente in prima nota (cod.int: " +
                                 std::to_string(esistente) + "), fattura segnata come contabilizzata";
            return;
        }
        codice = RegistraFattura(r, f, *t, d);
        registrata = true;
        if (m_par.Acquisti) nRegistrazione = m_motore->OttieniNRegistrazione(codice);
    }
    if (Effetti()) {
        const long long giro = Effetti(r, f, *t, daPagare, codice);
        if (giro >= 0) {
            codice = giro;
            registrata = true;
        }
    }
    if (Fatture()) ScriviRegistrato(f, codice, nRegistrazione);
    m_nota->Chiudi();
    m_fatturaInCorso = false;
    if (registrata) ++m_esito.Registrate;
}

long long Esecuzione::RegistraFattura(const RecordLista &r, const FatturaLetta &f, const TipoDocumentoLetto &t,
                                      const FatturaDaContabilizzare &d) {
    TContabilizzaFattura &m = *m_motore;
    const long long codice = m.InserisciFattura(d);
    if (codice < 0) {
        const std::string testo = "Errore grave di contabilizzazione: " + Descrizione(r);
        ui::showError(testo);
        throw ArrestoEsecuzione{testo};
    }
    auto spesa = [&](const std::string &conto, const std::string &lato, double importo) {
        if (importo > 0) m.MovimentoSpesa(conto, lato, codice, importo);
    };
    spesa(t.speseBancarieConto, t.speseBancarieDa, f.speseBancarie);
    spesa(t.trasportoConto, t.trasportoDa, f.speseTrasporto);
    spesa(t.imballoConto, t.imballoDa, f.speseImballo);
    spesa(t.art15AConto, t.art15ADa, f.art15A);
    spesa(t.art15BConto, t.art15BDa, f.art15B);
    if (f.ritAcc > 0 && !t.ritenutaConto.empty() && !t.ritenutaDa.empty())
        m.MovimentiRitAcc(t.ritenutaConto, t.ritenutaDa, codice, f.ritAcc, f.codicePersona, m_par.Acquisti);
    if (m_imp.ContropartitaInRighe()) {
        const double sconto = Arrotonda(m_imp.Decimali(r.dataDocumento), f.totaleMerce - d.NettoMerce);
        if (sconto > 0) {
            // A discount line that cannot be written leaves the entry unbalanced, which the check reports.
            try {
                m.MovimentoSpesa(t.scontoConto, t.scontoDa, codice, sconto);
            } catch (const Error &) {
            }
        }
    }
    for (int k = 0; k < 5; ++k)
        if (f.imponibile[k] > 0)
            m.GeneraMovimentoIva(d.Causale, static_cast<int>(f.codIva[k]), codice, f.imponibile[k], f.imposta[k]);
    if (f.art15A > 0) m.GeneraMovimentoIvaEsArt15(d.Causale, codice, f.art15A);
    ControllaSaldo(codice, r);
    return codice;
}

// An entry with lines that balance.
bool Esecuzione::RegistrazioneIntera(long long codice) {
    m_righe.setRange({Value{static_cast<double>(codice)}}, {Value{static_cast<double>(codice)}});
    return !m_righe.isEmpty() && m_motore->DeterminaSquadratura(codice) == 0;
}

void Esecuzione::ControllaSaldo(long long codice, const RecordLista &r) {
    if (m_motore->DeterminaSquadratura(codice) == 0) return;
    m_esito.Squadrate.push_back(codice);
    const std::string testo = "Errore di squadratura nella registrazione con cod.int: " + std::to_string(codice) +
                              (m_par.Acquisti ? ", della fattura di carico n° " : ", della fattura n° ") + r.nDocumento +
                              " del " + r.dataDocumento.toItalian() +
                              ". Verificare ed esporre il problema al supporto tecnico.";
    m_esito.Riepilogo += "\r\n" + testo;
    ui::showWarning(testo);
}

bool Esecuzione::Effetto(long long tipoPagamento) {
    auto it = m_effetti.find(tipoPagamento);
    if (it != m_effetti.end()) return it->second;
    bool effetto = false;
    if (m_tipiPag.findKey({Value{tipoPagamento}}))
        effetto = m_tipiPag.fieldByName("Regole").asString().find("TipoPagamentoRiba=SI") != std::string::npos;
    m_effetti.emplace(tipoPagamento, effetto);
    return effetto;
}

// Own bank of the instalment the schedule cursor stands on; a grouped one without its own takes its
// group head's.
long long Esecuzione::BancaDellaRata() {
    const long long banca = m_scadenze.fieldByName("CodiceNsBanca").asInteger();
    if (banca != 0 || m_scadenze.fieldByName("Raggruppato").asInteger() <= 0) return banca;
    if (!m_scadenzePerCodice.findKey({Value{m_scadenze.fieldByName("CodiceInterno").asFloat()}})) return 0;
    const double testa = m_scadenzePerCodice.fieldByName("CodiceIntRaggrupp").asFloat();
    if (!m_scadenzePerCodice.findKey({Value{testa}})) return 0;
    return m_scadenzePerCodice.fieldByName("CodiceNsBanca").asInteger();
}

long long Esecuzione::CausaleGiroDaEccezioni(const std::string &tipoDocumento, long long tipoPagamento, long long banca) {
    const auto chiave = std::make_tuple(tipoDocumento, tipoPagamento, banca);
    auto it = m_eccezioni.find(chiave);
    if (it != m_eccezioni.end()) return it->second;
    firebird::Query &q = m_queryAux;
    q.close();
    q.clearSql();
    q.addLine("SELECT CAUSALEGIROEFFETTI FROM ECCCAUEFFETTI");
    q.addLine("WHERE TIPODOCUMENTO = :TIPODOCUMENTO AND TIPOPAGAMENTO = :TIPOPAGAMENTO");
    q.addLine(banca < 1 ? "AND CODICENSBANCA IS NULL" : "AND CODICENSBANCA = :CODICENSBANCA");
    q.setParam("TIPODOCUMENTO", tipoDocumento);
    q.setParam("TIPOPAGAMENTO", tipoPagamento);
    if (banca >= 1) q.setParam("CODICENSBANCA", banca);
    q.open();
    const long long causale = q.eof() ? 0 : q.field(0).asInteger();
    q.close();
    m_eccezioni.emplace(chiave, causale);
    return causale;
}

// The bills of the invoice in one transfer entry; returns its code, or -1 when none was created.
long long Esecuzione::Effetti(const RecordLista &r, const FatturaLetta &f, const TipoDocumentoLetto &t, double daPagare,
                              long long) {
    const bool sommaUniti = m_imp.EffettiSommaUniti == 1;
    const bool noCheck = m_imp.EffettiNoCheckCont == 1;
    const bool modoFatture = m_par.Tipo == TipoContabilizzazione::FattureEdEffetti;
    const GenereDocumento genere = GenereDaTipoDocumento(t.fatturaNotaCredito);

    m_scadenze.setRange({Value{f.dataDocumento}, Value{f.nDocumento}, Value{f.codicePersona}},
                        {Value{f.dataDocumento}, Value{f.nDocumento}, Value{f.codicePersona}});
    std::vector<tables::Bookmark> rate;
    for (m_scadenze.first(); !m_scadenze.eof() && static_cast<int>(rate.size()) < kRateGestite; m_scadenze.next())
        rate.push_back(m_scadenze.bookmark());

    // Amount of a bill by its grouping; nullopt for the irregular ones, -1 for the members posted
    // through their group's head.
    auto importo = [&](bool marcaMembri) -> std::optional<double> {
        double gruppo = 0;
        switch (TContabilizzaFattura::CheckSommeRata(m_scadenze, gruppo)) {
        case EsitoSommeRata::Irregolare: return std::nullopt;
        case EsitoSommeRata::NonSommata: return m_scadenze.fieldByName("ImportoRata").asFloat();
        case EsitoSommeRata::Capofila: return sommaUniti ? gruppo : m_scadenze.fieldByName("ImportoRata").asFloat();
        case EsitoSommeRata::Membro:
            if (!sommaUniti) return m_scadenze.fieldByName("ImportoRata").asFloat();
            return marcaMembri ? -1.0 : 0.0;
        case EsitoSommeRata::CapofilaConNote: return gruppo;
        case EsitoSommeRata::MembroConNote: return marcaMembri ? -1.0 : 0.0;
        }
        return std::nullopt;
    };

    auto giaContabilizzata = [&] {
        return noCheck ? f.registrato : m_scadenze.fieldByName("Contabilizzato").asInteger() == 1;
    };

    // The customer line of the transfer carries the bills this transfer posts: a bill posted by an earlier
    // transfer is not counted again (the product counted every bill of the invoice, which left a second
    // transfer unbalanced by the bills already posted).
    double totaleEffetti = 0;
    for (const tables::Bookmark &b : rate) {
        m_scadenze.gotoBookmark(b);
        if (!Effetto(m_scadenze.fieldByName("TipoPagamento").asInteger()) || giaContabilizzata()) continue;
        if (const auto x = importo(false)) totaleEffetti += *x;
    }

    long long codice = -1, causaleUsata = 0;
    bool giroFallito = false;
    double totaleRate = 0;
    for (const tables::Bookmark &b : rate) {
        m_scadenze.gotoBookmark(b);
        const long long tipoPagamento = m_scadenze.fieldByName("TipoPagamento").asInteger();
        const long long causale = r.causale2 > 0 ? r.causale2
                                                 : CausaleGiroDaEccezioni(f.tipoDocumento, tipoPagamento, BancaDellaRata());
        if (causale <= 0) continue;
        const std::optional<double> x = importo(true);
        if (!x) {
            const std::string testo =
                "ERRORE!!! Rilevata irregolarita nelle scadenze sommate. Si prega di effettuare una verifica manuale";
            if (modoFatture) ui::showError(testo);
            else ui::showWarning(testo);
            continue;
        }
        totaleRate += m_scadenze.fieldByName("ImportoRata").asFloat();
        if (!Effetto(tipoPagamento)) continue;
        auto segnaContabilizzata = [&] {
            if (noCheck || m_scadenze.fieldByName("Contabilizzato").asInteger() == 1) return;
            m_nota->Rata(TabellaScadenze(), m_scadenze.fieldByName("CodiceInterno").asFloat());
            m_scadenze.edit();
            m_scadenze.fieldByName("Contabilizzato").setInteger(1);
            m_scadenze.post();
        };
        if (*x > 0 && !giaContabilizzata()) {
            if (codice < 0 && !giroFallito) {
                codice = m_motore->GiroInCassaEffetti(static_cast<int>(causale), f.nDocumento, f.dataDocumento,
                                                      totaleEffetti, f.codicePersona, genere);
                giroFallito = codice < 0;
            }
            if (codice >= 0) {
                m_motore->GeneraMovimentoEffetto(static_cast<int>(causale),
                                                 " al " + m_scadenze.fieldByName("DataScadenza").asDate().toItalian(),
                                                 codice, *x);
                causaleUsata = causale;
                segnaContabilizzata();
            }
        } else if (*x < 0) {
            segnaContabilizzata();
        }
    }
    m_scadenze.cancelRange();
    if (codice < 0) return -1;

    // Compared as the amounts stand (a difference of half a cent is below the euro tolerance), with the
    // noise of binary fractions taken away; posted rounded to the document's decimals.
    const double differenza = daPagare - totaleRate;
    if (Arrotonda(6, std::fabs(differenza)) >= m_tolleranza) {
        ui::showWarning("Errore: rilevata differenza tra totale da pagare e totale rate");
        m_motore->GeneraMovimentoEffetto(static_cast<int>(causaleUsata), "", codice,
                                         Arrotonda(m_imp.Decimali(f.dataDocumento), differenza));
    }
    ControllaSaldo(codice, r);
    return codice;
}

void Esecuzione::ScriviRegistrato(const FatturaLetta &f, long long codice, long long nRegistrazione) {
    const bool conNumero = m_par.Acquisti && nRegistrazione > 0;
    try {
        firebird::Query &q = m_queryAux;
        q.close();
        q.clearSql();
        q.addLine(std::string("UPDATE ") + TabellaFatture() + " SET REGISTRATO = '1', IDPNOTA = :IDPNOTA");
        if (conNumero) q.addLine(", NREGISTRAZIONE = :NREGISTRAZIONE");
        q.addLine("WHERE ID = :ID");
        q.setParam("IDPNOTA", codice);
        if (conNumero) q.setParam("NREGISTRAZIONE", nRegistrazione);
        q.setParam("ID", f.id);
        q.execSql();
        m_dm.TabX().IBTransaction1().commitRetaining();
    } catch (const Error &) {
        const std::string testo =
            std::string(m_par.Acquisti ? "Errore interno durante il settaggio di REGISTRATO per la fattura di carico"
                                       : "Errore interno durante il settaggio di REGISTRATO per la fattura ") +
            f.id;
        ui::showError(testo);
        throw ArrestoEsecuzione{testo};
    }
}

} // namespace

EsecuzioneContabilizzazione::EsecuzioneContabilizzazione(TDataModuleBrinaPX &dataModule,
                                                         ImpostazioniContabilizzazione impostazioni,
                                                         ParametriContabilizzazione parametri)
    : m_dataModule(dataModule), m_impostazioni(std::move(impostazioni)), m_parametri(std::move(parametri)) {}

EsitoContabilizzazione EsecuzioneContabilizzazione::ContabilizzaFatture(tables::Table &lista,
                                                                        const Avanzamento &avanzamento) {
    EsitoContabilizzazione esito;
    if (m_dataModule.CartellaPNota.empty() || m_dataModule.CartellaPNotaMov.empty() ||
        m_dataModule.CartellaCausali.empty())
        ImpostaPercorsiContabili(m_dataModule, m_dataModule.TabX().GetV("LavoroDir"));
    try {
        Esecuzione(m_dataModule, m_impostazioni, m_parametri, esito).Esegui(lista, avanzamento);
    } catch (const std::exception &e) {
        // Errors before the first invoice (a table that cannot be opened, a note that cannot be settled).
        esito.Errore = e.what();
        ui::showError(e.what());
    }
    return esito;
}

} // namespace bpx
