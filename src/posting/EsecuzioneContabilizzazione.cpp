// The batch posting run. Amounts of a document are rounded with Arrotonda to its decimals (2 in euro, 0
// in lire), instalments as they are read (LetturaFattura).
//
// The books never receive an entry that does not balance. The invoice is read as the analysis read it,
// and what its bills would write is known before anything is written: one transfer entry per reason
// code, each customer line the sum of that entry's bills, every bill of the invoice however many; an
// invoice whose bills cannot all be posted so (an irregular group, bills that do not add up to the
// amount to be paid) is refused whole, as is one whose protocol another entry took since the analysis.
// The balance check at the end of each entry stays as the last guard: an entry that fails it takes its
// invoice back whole, and the run goes on with the next.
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

#include "common/Importo.h"
#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Interrupt.h"
#include "posting/ContabilizzaFattura.h"
#include "posting/LetturaFattura.h"
#include "posting/RipristinoContabilizzazione.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <cmath>
#include <memory>
#include <optional>

namespace bpx {

using tables::Value;
namespace lf = lista_fatture;

namespace {

// The run stops: the message has been shown.
struct ArrestoEsecuzione {
    std::string messaggio;
};

// An entry of the invoice does not balance: the invoice is taken back whole and the run goes on.
struct FatturaSquadrata {};

struct RecordLista {
    Date dataDocumento;
    std::string nDocumento, status, codicePersona;
    long long causale2 = 0;
};

class Esecuzione {
public:
    Esecuzione(TDataModuleBrinaPX &dm, const ImpostazioniContabilizzazione &imp, const ParametriContabilizzazione &par,
               EsitoContabilizzazione &esito)
        : m_dm(dm), m_imp(imp), m_par(par), m_esito(esito),
          m_queryAux(dm.TabX().IBDatabase1(), dm.TabX().IBTransaction1()) {}

    void Esegui(tables::Table &lista, const EsecuzioneContabilizzazione::Avanzamento &avanzamento);

private:
    const char *TabellaFatture() const { return m_par.Acquisti ? "FATTURECAR" : "FATTURE"; }
    bool Effetti() const { return m_par.Tipo != TipoContabilizzazione::SoloFatture; }
    bool Fatture() const { return m_par.Tipo != TipoContabilizzazione::SoloEffetti; }
    std::string Descrizione(const RecordLista &r) const {
        return std::string(m_par.Acquisti ? "Ft. car. del " : "Ft. del ") + r.dataDocumento.toItalian() + " N° " +
               r.nDocumento;
    }

    std::vector<RecordLista> LeggiLista(tables::Table &lista);
    void Fattura(const RecordLista &r);
    long long RegistraFattura(const RecordLista &r, const TestataFattura &f, const TipoDocumentoContabile &t,
                              const FatturaDaContabilizzare &daContabilizzare);
    long long Effetti(const RecordLista &r, const TestataFattura &f, const TipoDocumentoContabile &t,
                      const std::vector<RataFattura> &rate, const PianoEffetti &piano);
    void SegnaContabilizzata(const TestataFattura &f, const RataFattura &rata);
    void ControllaSaldo(long long codice, const RecordLista &r);
    bool RegistrazioneIntera(long long codice);
    void ScriviRegistrato(const TestataFattura &f, long long codice, long long nRegistrazione);
    void Respingi(const RecordLista &r, const std::string &motivo);
    void AnnullaFattura();

    TDataModuleBrinaPX &m_dm;
    const ImpostazioniContabilizzazione &m_imp;
    const ParametriContabilizzazione &m_par;
    EsitoContabilizzazione &m_esito;
    firebird::Query m_queryAux;
    std::unique_ptr<TContabilizzaFattura> m_motore;
    std::unique_ptr<LetturaFattura> m_lettura;
    std::unique_ptr<NotaContabilizzazione> m_nota;
    tables::Table m_righe;
    bool m_fatturaInCorso = false;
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
    m_lettura = std::make_unique<LetturaFattura>(m_dm, m_imp, acq);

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
            if (!r.status.empty()) {
                ++m_esito.Rifiutate;
            } else {
                try {
                    Fattura(r);
                } catch (const FatturaSquadrata &) {
                    // The balance check is the last guard: what the invoice wrote goes, the next is posted.
                    AnnullaFattura();
                    ++m_esito.Respinte;
                    m_esito.Riepilogo += "\r\n" + Descrizione(r) + ": registrazione squadrata annullata, fattura non "
                                         "contabilizzata";
                }
            }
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

// An invoice the run will not post, refused before anything of it is written.
void Esecuzione::Respingi(const RecordLista &r, const std::string &motivo) {
    ++m_esito.Respinte;
    m_esito.Riepilogo += "\r\n" + Descrizione(r) + ": " + motivo + ", fattura non contabilizzata";
}

void Esecuzione::Fattura(const RecordLista &r) {
    const std::string descrizione = Descrizione(r);
    const std::optional<TestataFattura> letta = m_lettura->Rileggi(m_par.Linea, r.dataDocumento, r.nDocumento,
                                                                  r.codicePersona);
    if (!letta) {
        const std::string testo = std::string("Errore grave: è sparita una fattura") + (m_par.Acquisti ? " di carico" : "") +
                                  ": " + descrizione;
        ui::showError(testo);
        throw ArrestoEsecuzione{testo};
    }
    const TestataFattura &f = *letta;
    const TipoDocumentoContabile *t = m_lettura->TipoDocumento(f.tipoDocumento);
    if (!t) {
        const std::string testo = "Errore grave su tipo documento: " + descrizione;
        ui::showError(testo);
        throw ArrestoEsecuzione{testo};
    }
    // Posted since the analysis (a second run over the same list, another window): not again.
    if (Fatture() && f.Registrata()) {
        ++m_esito.GiaRegistrate;
        m_esito.Riepilogo += "\r\n" + descrizione + " già contabilizzata: non contabilizzata di nuovo";
        return;
    }

    auto importo = [&](double x) { return Importo::DelDocumento(x, f.dataDocumento); };
    const Importo netto = importo(f.totaleImponibile) - importo(f.speseBancarie) - importo(f.speseTrasporto) -
                          importo(f.speseImballo);

    FatturaDaContabilizzare d;
    d.Causale = static_cast<int>(parseInteger(t->causaleContabile).value_or(0));
    d.NDocumento = f.nDocumento;
    d.DataDocumento = f.dataDocumento;
    d.TotaleDocumento = f.totaleDocumento;
    d.TotaleImponibile = importo(f.totaleImponibile).Valore();
    d.NettoMerce = netto.Valore();
    d.CodicePersona = f.codicePersona;
    d.Pagamento = f.pagamento;
    d.Genere = t->Genere();
    d.Acquisto = m_par.Acquisti;
    d.IdFattura = f.id;
    if (m_par.Acquisti) {
        d.NProtocollo = f.nProtocollo;
        d.DataRegistrazione = f.dataRegistrazione;
    }

    // What the bills would write is known before anything is: an invoice whose bills cannot all be posted
    // in balanced entries is refused whole, as the analysis refuses it.
    std::vector<RataFattura> rate;
    PianoEffetti piano;
    if (Effetti()) {
        rate = m_lettura->Rate(f);
        piano = m_lettura->Piano(f, rate, r.causale2);
        if (!piano.irregolari.empty()) {
            const std::string testo =
                "ERRORE!!! Rilevata irregolarita nelle scadenze sommate. Si prega di effettuare una verifica manuale";
            if (m_par.Tipo == TipoContabilizzazione::FattureEdEffetti) ui::showError(testo);
            else ui::showWarning(testo);
            Respingi(r, "scadenze sommate irregolari");
            return;
        }
        if (piano.DaRegistrare() && !piano.differenza.Nullo()) {
            Respingi(r, "differenza di " + formatFloat(piano.differenza.Valore()) + " tra totale da pagare e totale rate");
            return;
        }
    }
    // The protocol again, against the journal as it is now (this run's entries included).
    if (Fatture()) {
        m_motore->MostraMessaggi = false;
        const EsitoProtocollo protocollo =
            m_motore->TestProtocollo(d.Causale, f.nDocumento, f.dataDocumento, d.NProtocollo,
                                     m_par.Acquisti ? f.dataRegistrazione : std::string());
        m_motore->MostraMessaggi = true;
        // Protocol 0 (a sales number without leading digits) numbers nothing: it is not taken by anyone.
        if (protocollo == EsitoProtocollo::Impegnato && m_motore->UltimoProtocollo() &&
            m_motore->UltimoProtocollo()->numero != 0 && m_motore->CercaRegistrazioneFattura(d) < 0) {
            Respingi(r, "numero protocollo impegnato");
            return;
        }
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
        const long long giro = Effetti(r, f, *t, rate, piano);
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

long long Esecuzione::RegistraFattura(const RecordLista &r, const TestataFattura &f, const TipoDocumentoContabile &t,
                                      const FatturaDaContabilizzare &d) {
    TContabilizzaFattura &m = *m_motore;
    const long long codice = m.InserisciFattura(d);
    if (codice < 0) {
        const std::string testo = "Errore grave di contabilizzazione: " + Descrizione(r);
        ui::showError(testo);
        throw ArrestoEsecuzione{testo};
    }
    auto importo = [&](double x) { return Importo::DelDocumento(x, f.dataDocumento); };
    auto spesa = [&](const CodiceConto &conto, const std::string &lato, double valore) {
        const Importo i = importo(valore);
        if (i.Positivo()) m.MovimentoSpesa(conto, lato, codice, i.Valore());
    };
    spesa(t.speseBancarieConto, t.speseBancarieDa, f.speseBancarie);
    spesa(t.trasportoConto, t.trasportoDa, f.speseTrasporto);
    spesa(t.imballoConto, t.imballoDa, f.speseImballo);
    spesa(t.art15AConto, t.art15ADa, f.art15A);
    spesa(t.art15BConto, t.art15BDa, f.art15B);
    const Importo ritenuta = importo(f.ritAcc);
    if (ritenuta.Positivo() && !t.ritenutaConto.Vuoto() && !t.ritenutaDa.empty())
        m.MovimentiRitAcc(t.ritenutaConto, t.ritenutaDa, codice, ritenuta.Valore(), f.codicePersona, m_par.Acquisti);
    if (m_imp.ContropartitaInRighe()) {
        const Importo sconto = importo(f.totaleMerce) - importo(d.NettoMerce);
        if (sconto.Positivo()) {
            // A discount line that cannot be written leaves the entry unbalanced, which the check reports.
            try {
                m.MovimentoSpesa(t.scontoConto, t.scontoDa, codice, sconto.Valore());
            } catch (const Error &) {
            }
        }
    }
    for (int k = 0; k < 5; ++k)
        if (f.imponibile[k] > 0)
            m.GeneraMovimentoIva(d.Causale, static_cast<int>(parseInteger(f.codIva[k]).value_or(0)), codice,
                                 f.imponibile[k], f.imposta[k]);
    const Importo art15A = importo(f.art15A);
    if (art15A.Positivo()) m.GeneraMovimentoIvaEsArt15(d.Causale, codice, art15A.Valore());
    ControllaSaldo(codice, r);
    return codice;
}

// An entry with lines that balance.
bool Esecuzione::RegistrazioneIntera(long long codice) {
    m_righe.setRange({Value{static_cast<double>(codice)}}, {Value{static_cast<double>(codice)}});
    return !m_righe.isEmpty() && m_motore->DeterminaSquadratura(codice).Nullo();
}

void Esecuzione::ControllaSaldo(long long codice, const RecordLista &r) {
    if (m_motore->DeterminaSquadratura(codice).Nullo()) return;
    m_esito.Squadrate.push_back(codice);
    const std::string testo = "Errore di squadratura nella registrazione con cod.int: " + std::to_string(codice) +
                              (m_par.Acquisti ? ", della fattura di carico n° " : ", della fattura n° ") + r.nDocumento +
                              " del " + r.dataDocumento.toItalian() +
                              ". Verificare ed esporre il problema al supporto tecnico.";
    m_esito.Riepilogo += "\r\n" + testo;
    ui::showWarning(testo);
    throw FatturaSquadrata{};
}

// The flag of a bill, recorded in the note first by the bill's document and number (what a later save of
// the schedule keeps, unlike its CodiceInterno).
void Esecuzione::SegnaContabilizzata(const TestataFattura &f, const RataFattura &rata) {
    if (m_imp.EffettiNoCheckCont == 1) return;
    if (!m_lettura->PosizionaRata(f, rata.numeroRata)) return;
    tables::Table &s = m_lettura->Scadenze();
    if (s.fieldByName("Contabilizzato").asInteger() == 1) return;
    m_nota->Rata(m_lettura->TabellaScadenze(), f.dataDocumento, f.nDocumento, f.codicePersona, rata.numeroRata);
    s.edit();
    s.fieldByName("Contabilizzato").setInteger(1);
    s.post();
}

// The bills of the invoice, one transfer entry per reason code; returns the code of the last entry
// created, or -1 when none was.
long long Esecuzione::Effetti(const RecordLista &r, const TestataFattura &f, const TipoDocumentoContabile &t,
                              const std::vector<RataFattura> &rate, const PianoEffetti &piano) {
    long long ultimo = -1;
    for (const GiroEffetti &giro : piano.giri) {
        const int causale = static_cast<int>(giro.causale);
        const long long codice = m_motore->GiroInCassaEffetti(causale, f.nDocumento, f.dataDocumento,
                                                              giro.totale.Valore(), f.codicePersona, t.Genere());
        if (codice < 0) continue;   // refused with its message: these bills stay to post
        for (const GiroEffetti::Effetto &e : giro.effetti) {
            const RataFattura &rata = rate[e.rata];
            m_motore->GeneraMovimentoEffetto(causale, " al " + rata.scadenza.toItalian(), codice, e.importo.Valore());
            SegnaContabilizzata(f, rata);
        }
        ControllaSaldo(codice, r);
        ultimo = codice;
    }
    for (const size_t membro : piano.membri) SegnaContabilizzata(f, rate[membro]);
    return ultimo;
}

void Esecuzione::ScriviRegistrato(const TestataFattura &f, long long codice, long long nRegistrazione) {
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
