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
// Groups and crash safety. A durable commit costs more than posting an invoice, so the invoices posted
// within a short span (kDurataGruppoContabilizzazione, or kFattureGruppoContabilizzazione invoices) share
// one transaction on each table file the run writes (PNOTA, PNOTAMOV, the instalments) and one commit of
// REGISTRATO in the company database. Those cannot commit as one, so the group is recorded in the note of
// RipristinoContabilizzazione.h: each invoice by name, then each entry just before its header is stored
// and each bill flag just before it is set; the note is emptied once the tables and then the company
// database have committed. Each invoice begins with a mark in every transaction and a savepoint in the
// company database, so that one invoice can be taken back alone (an entry that does not balance, a stop
// inside it): its writes and its part of the note go, the invoices before it stay in the group. A stop
// (an error box, a database error, the host's request between two invoices) commits the group up to the
// invoice before. The run settles a note left by a dead run before it posts: an invoice whose write-back
// was not committed is taken back whole, and the next analysis lists it again — a run killed inside a
// group so takes the whole group back. After any end of a run — finished, stopped or killed — and the
// next start, every entry is whole (no header without its lines, no line without its header), no invoice
// is posted twice, none is lost, and the numbers, read from the journal itself (this group's entries
// included) or from a generator that only grows, are never behind it.
#include "posting/EsecuzioneContabilizzazione.h"

#include "common/Importo.h"
#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableTransaction.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Interrupt.h"
#include "posting/ContabilizzaFattura.h"
#include "posting/LetturaFattura.h"
#include "posting/RipristinoContabilizzazione.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <chrono>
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

// The savepoint of the invoice being posted in the company database's transaction.
constexpr const char *kPuntoFattura = "BPX_FATTURA";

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

    // The group: an invoice begins (the group too, when none is open), ends inside it, or is taken back
    // alone; the group is committed, or taken back whole when a part of it cannot be.
    void ApriFattura(const std::string &id);
    void ChiudiFattura();
    void AnnullaFattura();
    bool GruppoCompleto() const;
    void ChiudiGruppo();
    void AnnullaGruppo();
    // A stop: the invoice in progress goes, the group before it is committed.
    void Interrompi();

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
    // The group's transactions, after the tables they write so that they end first.
    std::optional<tables::TableTransaction> m_trTestate, m_trRighe, m_trScadenze;
    std::chrono::steady_clock::time_point m_inizioGruppo;
    int m_fattureGruppo = 0;
    long long m_registrateGruppo = 0, m_segnateGruppo = 0;   // counted in m_esito, not yet committed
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

    m_righe.openBeside(m_motore->TabPNotaMov());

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
            if (GruppoCompleto()) ChiudiGruppo();
            if (avanzamento) avanzamento(++esaminate, m_esito.Elencate);
        }
        ChiudiGruppo();
    } catch (const ArrestoEsecuzione &a) {
        m_esito.Errore = a.messaggio;
        Interrompi();
        conta();
        return;
    } catch (const std::exception &e) {
        m_esito.Errore = e.what();
        ui::showError(e.what());
        Interrompi();
        conta();
        return;
    }
    conta();
    m_esito.Terminata = true;
    ui::showInformation("Contabilizzazione terminata");
}

void Esecuzione::Interrompi() {
    AnnullaFattura();
    try {
        ChiudiGruppo();
    } catch (const std::exception &e) {
        // The group was taken back whole: what was posted before it stays.
        m_esito.Errore += std::string("\r\n") + e.what();
        ui::showError(e.what());
    }
}

void Esecuzione::ApriFattura(const std::string &id) {
    if (!m_trTestate) {
        m_trTestate.emplace(m_motore->Table1());
        m_trRighe.emplace(m_motore->TabPNotaMov());
        m_trScadenze.emplace(m_lettura->Scadenze());
        m_inizioGruppo = std::chrono::steady_clock::now();
        m_fattureGruppo = 0;
    }
    m_trTestate->mark();
    m_trRighe->mark();
    m_trScadenze->mark();
    m_dm.TabX().IBTransaction1().savepoint(kPuntoFattura);
    m_fatturaInCorso = true;
    m_nota->Fattura(TabellaFatture(), id, Fatture());
}

// The invoice is finished: it stays in the group. A savepoint of the same name replaces it in the
// company database, so it needs no release there.
void Esecuzione::ChiudiFattura() {
    m_trTestate->releaseMark();
    m_trRighe->releaseMark();
    m_trScadenze->releaseMark();
    m_fatturaInCorso = false;
    ++m_fattureGruppo;
}

bool Esecuzione::GruppoCompleto() const {
    return m_trTestate && (m_fattureGruppo >= kFattureGruppoContabilizzazione ||
                           std::chrono::steady_clock::now() - m_inizioGruppo >= kDurataGruppoContabilizzazione);
}

// An invoice stopped half way is taken back alone: its writes since its marks, its write-back since its
// savepoint, its part of the note. When that cannot be done the group goes whole.
void Esecuzione::AnnullaFattura() {
    if (!m_fatturaInCorso) return;
    m_fatturaInCorso = false;
    try {
        m_trTestate->rollbackToMark();
        m_trRighe->rollbackToMark();
        m_trScadenze->rollbackToMark();
        firebird::Transaction &tr = m_dm.TabX().IBTransaction1();
        if (!tr.active()) throw DatabaseError("La transazione dell'archivio è stata annullata");
        tr.rollbackToSavepoint(kPuntoFattura);
        m_nota->AnnullaFattura();
    } catch (const std::exception &e) {
        ui::showError(std::string("Errore nell'annullamento della fattura interrotta: ") + e.what() +
                      ". Le fatture del gruppo in corso non sono state contabilizzate");
        AnnullaGruppo();
    }
}

// The tables first, then the company database: the write-back is committed only over a journal that is
// there, and the note goes last, once nothing it names can still be taken back.
void Esecuzione::ChiudiGruppo() {
    if (!m_trTestate) return;
    try {
        m_trTestate->commit();
        m_trRighe->commit();
        m_trScadenze->commit();
        firebird::Transaction &tr = m_dm.TabX().IBTransaction1();
        if (tr.active()) tr.commitRetaining();
    } catch (const std::exception &) {
        AnnullaGruppo();
        throw;
    }
    m_trScadenze.reset();
    m_trRighe.reset();
    m_trTestate.reset();
    m_registrateGruppo = m_segnateGruppo = 0;
    m_nota->Chiudi();
}

// The group goes whole, as after a crash: the transactions roll back, and the note takes back what of
// the group a table had committed already.
void Esecuzione::AnnullaGruppo() {
    m_fatturaInCorso = false;
    m_trScadenze.reset();
    m_trRighe.reset();
    m_trTestate.reset();
    m_esito.Registrate -= m_registrateGruppo;
    m_esito.Segnate -= m_segnateGruppo;
    m_registrateGruppo = m_segnateGruppo = 0;
    try {
        firebird::Transaction &tr = m_dm.TabX().IBTransaction1();
        if (tr.active()) tr.rollbackRetaining();
        // Still under the engine's lock, so that nobody posts between the stop and the undo.
        RipristinaContabilizzazione(m_dm);
    } catch (const std::exception &e) {
        // The note stays: the next run or analysis settles it.
        ui::showError(std::string("Errore nell'annullamento delle fatture interrotte: ") + e.what());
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
    // Amounts changed since the analysis could hold more decimals than the document has: never posted.
    if (Fatture())
        if (const std::optional<std::string> troppi = f.ImportoConTroppiDecimali()) {
            Respingi(r, "importo " + *troppi + " con più decimali di quanti ne ammette il documento");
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

    ApriFattura(f.id);

    long long codice = -1, nRegistrazione = -1;
    bool registrata = false;
    if (Fatture()) {
        const long long esistente = m_motore->CercaRegistrazioneFattura(d);
        if (esistente >= 0 && !RegistrazioneIntera(esistente)) {
            // Not the invoice's entry as posting writes it: neither posted again nor marked with it.
            ChiudiFattura();
            ++m_esito.NonRegistrate;
            m_esito.Riepilogo += "\r\n" + descrizione + ": registrazione incompleta o squadrata già presente in prima "
                                 "nota (cod.int: " + std::to_string(esistente) + "), fattura non contabilizzata: verificare";
            return;
        }
        if (esistente >= 0) {
            if (m_par.Acquisti) nRegistrazione = m_motore->OttieniNRegistrazione(esistente);
            ScriviRegistrato(f, esistente, nRegistrazione);
            ChiudiFattura();
            ++m_esito.Segnate;
            ++m_segnateGruppo;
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
    ChiudiFattura();
    if (registrata) {
        ++m_esito.Registrate;
        ++m_registrateGruppo;
    }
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
        q.execSql();   // committed with the group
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
