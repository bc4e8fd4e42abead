// The batch analysis. Master data read per invoice (document types, customers or suppliers, payment
// types, bills-transfer exceptions) are read once per analysis and kept, so that a long range costs
// one selection and the per-invoice reads of its own rows and instalments. The posting engine is
// created for the journal lock and for its protocol and summed-instalment checks; it writes nothing.
#include "posting/AnalisiFatture.h"

#include "common/Arrotonda.h"
#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "posting/ContabilizzaFattura.h"
#include "posting/GenereDocumento.h"
#include "posting/RipristinoContabilizzazione.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"
#include "settings/TabelleLavoro.h"

#include <QString>

#include <cctype>
#include <cmath>

namespace bpx {

using tables::Value;
namespace lf = lista_fatture;

namespace {

constexpr const char *kRegolaRiba = "TipoPagamentoRiba=SI";

// A query open for the length of a read, closed on every path.
class Lettura {
public:
    explicit Lettura(firebird::Query &q) : m_q(q) { m_q.open(); }
    ~Lettura() {
        try {
            m_q.close();
        } catch (const std::exception &) {
        }
    }
    Lettura(const Lettura &) = delete;
    Lettura &operator=(const Lettura &) = delete;

private:
    firebird::Query &m_q;
};

// A table name or column name taken from the settings goes into a statement as an identifier, which no
// parameter can carry: only a plain name is accepted.
bool NomeSemplice(const std::string &nome) {
    if (nome.empty() || nome.size() > 31 || !std::isalpha(static_cast<unsigned char>(nome[0]))) return false;
    for (char c : nome)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// The list of an older layout (another program version) is made again rather than half filled.
bool StessaStruttura(const tables::TableDef &a, const tables::TableDef &b) {
    if (a.fields.size() != b.fields.size() || a.primaryKey != b.primaryKey) return false;
    for (size_t i = 0; i < a.fields.size(); ++i)
        if (upper(a.fields[i].name) != upper(b.fields[i].name) || a.fields[i].type != b.fields[i].type ||
            a.fields[i].size != b.fields[i].size)
            return false;
    return true;
}

std::string Testo(const firebird::Query &q, const char *campo) { return trim(q.fieldByName(campo).asString()); }

} // namespace

// One invoice of the selection, as the checks read it.
struct AnalisiFatture::Fattura {
    std::string id, nDocumento, tipoDocumento, persona, registrato, nProtocollo, dataRegistrazione, ricezione;
    Date dataDocumento;
    double totNettoDaPagare = 0, totaleDocumento = 0, totaleIva = 0;
    double imponibile[5] = {0, 0, 0, 0, 0};
    std::string codIva[5];
};

void CondizioniSelezione(firebird::Query &q, const std::string &alias, const ParametriContabilizzazione &p,
                         const FiltroFatture &filtro, bool fornitori) {
    const Date inizio = parseDate(trim(filtro.DataIniziale)).value_or(Date());
    const Date fine = parseDate(trim(filtro.DataFinale)).value_or(Date());
    const bool ricezione = p.Acquisti && p.FiltroRicezione;
    const bool numeri = !trim(filtro.NumIniziale).empty();
    fornitori = fornitori && p.Acquisti && !trim(filtro.ForIniziale).empty();
    q.addLine("WHERE " + alias + "LINEA = :LINEA");
    if (ricezione) q.addLine("AND " + alias + "RECEPTION_TIME >= :INIZIO AND " + alias + "RECEPTION_TIME <= :FINE");
    else q.addLine("AND " + alias + "DATADOCUMENTO >= :INIZIO AND " + alias + "DATADOCUMENTO <= :FINE");
    if (numeri) q.addLine("AND " + alias + "NDOCUMENTO >= :NUMINIZIALE AND " + alias + "NDOCUMENTO <= :NUMFINALE");
    if (fornitori)
        q.addLine("AND " + alias + "CODICEFORNITORE >= :FORINIZIALE AND " + alias + "CODICEFORNITORE <= :FORFINALE");
    q.setParam("LINEA", trim(p.Linea));
    if (ricezione) {
        q.setParam("INIZIO", inizio.toItalian() + " 00:00:00");
        q.setParam("FINE", fine.toItalian() + " 23:59:59");
    } else {
        q.setParam("INIZIO", inizio);
        q.setParam("FINE", fine);
    }
    if (numeri) {
        q.setParam("NUMINIZIALE", trim(filtro.NumIniziale));
        q.setParam("NUMFINALE", trim(filtro.NumFinale));
    }
    if (fornitori) {
        q.setParam("FORINIZIALE", trim(filtro.ForIniziale));
        q.setParam("FORFINALE", trim(filtro.ForFinale));
    }
}

AnalisiFatture::AnalisiFatture(TDataModuleBrinaPX &dataModule, bool acquisti)
    : m_dataModule(dataModule), m_acquisti(acquisti) {
    TTabXForm &store = dataModule.TabX();
    m_lavoroDir = store.GetV("LavoroDir");
    ImpostaPercorsiContabili(dataModule, m_lavoroDir);
    m_impostazioni = LeggiImpostazioniDitta(m_lavoroDir);

    // The list: the free-table rule, then (re)made unless an existing one of this layout was free.
    const std::string cartellaLista = joinPath(store.GetV("TempDir"), lf::Cartella(acquisti));
    makeDirectories(cartellaLista);
    m_lista = std::make_unique<tables::Table>(cartellaLista, lf::NomeFile(acquisti));
    const tables::TableDef struttura = lf::Struttura(acquisti);
    bool crea = VerificaTabellaLibera(*m_lista) != kEsisteLibera;
    if (!crea && !StessaStruttura(m_lista->definition(), struttura)) {
        m_lista->deleteTable();
        crea = true;
    }
    if (crea) {
        if (tables::Table::exists(m_lista->directory(), m_lista->fileName())) m_lista->deleteTable();
        m_lista->createTable(struttura);
    }
    // Held exclusively while the window lives: another window falls back on a numbered copy, and the
    // grid and the run read the list through this cursor.
    m_lista->open(true);

    auto apri = [&](std::unique_ptr<tables::Table> &t, const std::string &cartella, const std::string &file,
                    const std::string &indice = {}) {
        t = std::make_unique<tables::Table>(joinPath(m_lavoroDir, cartella), file);
        if (!indice.empty()) t->setIndexName(indice);
        t->open();
    };
    const char *scad = acquisti ? "SCADFOR" : "SCADCLI";
    apri(m_scadenze, scad, std::string(scad) + ".DB");
    apri(m_scadenzePerCodice, scad, std::string(scad) + ".DB", "CodiceInterno");
    apri(m_pconti, "PCONTI", "PCONTI.DB");
    apri(m_causali, "INITAB/CAUSALI", "CAUSALI.DB");
    apri(m_tipiPag, "INITAB/TIPIPAG", "TIPIPAG.DB");

    m_query = std::make_unique<firebird::Query>(store.IBDatabase1(), store.IBTransaction1());
    m_queryAux = std::make_unique<firebird::Query>(store.IBDatabase1(), store.IBTransaction1());
}

AnalisiFatture::~AnalisiFatture() {
    // A numbered copy of the list belongs to this window alone: it goes with it.
    try {
        if (m_lista) RilasciaTabella(*m_lista, lf::NomeFile(m_acquisti));
    } catch (const std::exception &) {
    }
}

std::optional<std::string> AnalisiFatture::VerificaFiltro(const ParametriContabilizzazione &p,
                                                          const FiltroFatture &f) const {
    if (!parseDate(trim(f.DataIniziale))) return "Per proseguire si prega di impostare correttamente la data iniziale";
    if (!parseDate(trim(f.DataFinale))) return "Per proseguire si prega di impostare correttamente la data finale";
    if (*parseDate(trim(f.DataIniziale)) > *parseDate(trim(f.DataFinale))) return std::string(kDateInvertite);
    if (trim(p.Linea).empty())
        return std::string(m_acquisti ? "Specificare una linea fatture carico" : "Specificare una linea fatture");
    if (trim(f.NumIniziale).empty() != trim(f.NumFinale).empty())
        return "Per proseguire si prega di impostare correttamente i numeri documento";
    if (m_acquisti && trim(f.ForIniziale).empty() != trim(f.ForFinale).empty())
        return "Per proseguire si prega di impostare correttamente i codici fornitore";
    return std::nullopt;
}

void AnalisiFatture::SvuotaLista() {
    if (m_lista->state() != tables::TableState::Browse) m_lista->cancel();
    m_lista->emptyTable();
    m_lista->refresh();
    m_riepilogo.clear();
    m_elaborate = 0;
}

bool AnalisiFatture::Analizza(const ParametriContabilizzazione &p, const FiltroFatture &filtro,
                              const std::function<void(long long)> &avanzamento) {
    if (auto errore = VerificaFiltro(p, filtro)) {
        ui::showWarning(*errore);
        return false;
    }
    TContabilizzaFattura motore(m_dataModule, m_impostazioni);
    motore.MostraMessaggi = false;
    if (!motore.HaBlocco()) {
        ui::showWarning(std::string("Attenzione: Impossibile proseguire la procedura di analizza fatture") +
                        (m_acquisti ? " carico" : "") +
                        ". La tabella della prima nota è utilizzata da un altro utente");
        return false;
    }
    // An invoice a dead run left half written is taken back first, so that its half entry is neither
    // read by the checks (its protocol) nor lost: the invoice is listed again like any other.
    RipristinaContabilizzazione(m_dataModule);

    SvuotaLista();
    const bool ricezione = m_acquisti && p.FiltroRicezione;
    m_lista->setIndexName(ricezione ? lf::kIndiceRicezione : "");
    m_tipiDoc.clear();
    m_persone.clear();
    m_effetti.clear();
    m_eccezioni.clear();
    m_eccezioniConBanca.clear();
    m_contiRigheAttivi.reset();
    if (avanzamento) avanzamento(0);

    firebird::Query &q = *m_query;
    q.close();
    q.clearSql();
    q.addLine(std::string("SELECT A.* FROM ") + TabellaFatture() + " A LEFT JOIN LINEE B ON A.LINEA = B.NOME");
    CondizioniSelezione(q, "A.", p, filtro, m_acquisti);
    q.addLine("AND ((B.OBBLIGOMOVMAG = '1' AND A.SCARICATO = '1') OR B.OBBLIGOMOVMAG = '0' OR B.OBBLIGOMOVMAG IS NULL)");
    q.addLine(ricezione ? "ORDER BY A.RECEPTION_TIME, A.NDOCUMENTO" : "ORDER BY A.DATADOCUMENTO, A.NDOCUMENTO");

    // The whole selection is read first: the checks run their own queries in the same transaction.
    std::vector<Fattura> fatture;
    {
        Lettura lettura(q);
        for (; !q.eof(); q.next()) {
            Fattura f;
            f.id = Testo(q, "ID");
            f.nDocumento = Testo(q, "NDOCUMENTO");
            f.dataDocumento = q.fieldByName("DATADOCUMENTO").asDate();
            f.tipoDocumento = Testo(q, "TIPODOCUMENTO");
            f.persona = Testo(q, m_acquisti ? "CODICEFORNITORE" : "CODICECLIENTE");
            f.registrato = Testo(q, "REGISTRATO");
            f.totNettoDaPagare = q.fieldByName("TOTNETTODAPAGARE").asFloat();
            f.totaleDocumento = q.fieldByName("TOTALEDOCUMENTO").asFloat();
            f.totaleIva = q.fieldByName("TOTALEIVA").asFloat();
            for (int k = 0; k < 5; ++k) {
                f.imponibile[k] = q.fieldByName(("IMPONIBILE" + std::to_string(k + 1)).c_str()).asFloat();
                f.codIva[k] = Testo(q, ("CODIVA" + std::to_string(k + 1)).c_str());
            }
            if (m_acquisti) {
                f.nProtocollo = Testo(q, "NPROTOCOLLO");
                f.dataRegistrazione = Testo(q, "DATAREGISTRAZIONE");
                f.ricezione = Testo(q, "RECEPTION_TIME");
            }
            fatture.push_back(std::move(f));
        }
    }

    try {
        for (const Fattura &f : fatture) {
            Elabora(p, motore, f);
            if (avanzamento) avanzamento(m_elaborate);
        }
    } catch (...) {
        // The record being checked is dropped; what was listed before stays.
        if (m_lista->state() != tables::TableState::Browse) m_lista->cancel();
        throw;
    }
    m_lista->first();
    ui::showInformation("Analisi terminata");
    return true;
}

void AnalisiFatture::Elabora(const ParametriContabilizzazione &p, TContabilizzaFattura &motore, const Fattura &f) {
    m_tolleranza = m_impostazioni.Tolleranza(f.dataDocumento);
    m_prefisso = std::string(m_acquisti ? "\r\nFt. car. del " : "\r\nFt. del ") + f.dataDocumento.toItalian() +
                 " N° " + f.nDocumento + (m_acquisti ? " fornitore: " : " cliente: ") + f.persona +
                 " irregolarità in ";
    m_errore = false;
    if (p.Tipo == TipoContabilizzazione::SoloEffetti) {
        SoloEffetti(p, motore, f);
        return;
    }
    if (f.registrato != "0" && !f.registrato.empty()) return;
    ControlliFattura(p, motore, f);
}

void AnalisiFatture::Irregolarita(const std::string &parole, bool bloccante) {
    m_riepilogo += m_prefisso + parole;
    if (bloccante) m_errore = true;
}

void AnalisiFatture::AppendiRecord(const Fattura &f) {
    ++m_elaborate;
    m_lista->append();
    m_lista->fieldByName(lf::kDataDocumento).setDate(f.dataDocumento);
    m_lista->fieldByName(lf::kNDocumento).setString(f.nDocumento);
    if (m_acquisti && !f.ricezione.empty()) m_lista->fieldByName(lf::kReceptionTime).setString(f.ricezione);
    m_lista->fieldByName(lf::kCodicePersona).setString(f.persona);
    m_lista->fieldByName(lf::kTipoDocumento).setString(f.tipoDocumento);
}

void AnalisiFatture::PostaRecord() {
    if (m_errore) m_lista->fieldByName(lf::kStatus).setString(lf::kStatusErrore);
    m_lista->post();
}

void AnalisiFatture::ControlliFattura(const ParametriContabilizzazione &p, TContabilizzaFattura &motore,
                                      const Fattura &f) {
    AppendiRecord(f);

    // 1. The document type.
    const std::optional<TipoDoc> tipo = LeggiTipoDoc(f.tipoDocumento);
    if (!tipo) Irregolarita("Tipo documento non riconosciuto");
    else if (tipo->causaleContabile.empty()) Irregolarita("causale contabilizzazione non settata");

    long long movimentaCPartita = 0;
    long long causale2 = 0;
    if (!m_errore) {
        // 2. The kind of document.
        if (GenereDaTipoDocumento(tipo->fatturaNotaCredito) == GenereDocumento::Sconosciuto)
            Irregolarita(std::string("Tipo documento - ") + "non identificata fattura o nota credito");
    }
    if (!m_errore) {
        // 3 and 4. The reason code and its VAT slot.
        ControlloCausaleContabile(tipo->causaleContabile, f, "sez. IVA");
        if (m_causali->findKey({Value{parseInteger(tipo->causaleContabile).value_or(0)}}))
            movimentaCPartita = m_causali->fieldByName("MovimentaCPartita").asInteger();
    }
    if (!m_errore) {
        // 5. The bills-transfer reason code.
        causale2 = parseInteger(tipo->causaleGiro).value_or(0);
        if (!tipo->causaleGiro.empty()) m_lista->fieldByName(lf::kCausale2).setInteger(causale2);
        if (causale2 > 0 && !InCausali(causale2))
            Irregolarita(std::string("Tipo documento - ") + "Causale giro cassa eff. sconosciuta");
    }

    // 6. The customer or supplier.
    ControlloPersona(f, movimentaCPartita);

    // 7. The instalments against the amount to be paid.
    m_lista->fieldByName(lf::kTotaleDaPagare).setFloat(f.totNettoDaPagare);
    const bool controllaRate = p.Tipo == TipoContabilizzazione::FattureEdEffetti ||
                               (p.Tipo == TipoContabilizzazione::SoloFatture && !p.EscludiControlloTotaleRate);
    bool conScadenze = false;
    ApriScadenzeFattura(f);
    conScadenze = !m_scadenze->isEmpty();
    if (controllaRate) {
        double totaleRate = 0;
        bool irregolare = false;
        for (; !m_scadenze->eof(); m_scadenze->next()) {
            totaleRate += m_scadenze->fieldByName("ImportoRata").asFloat();
            double importo = 0;
            if (TContabilizzaFattura::CheckSommeRata(*m_scadenze, importo) == EsitoSommeRata::Irregolare)
                irregolare = true;
        }
        m_lista->fieldByName(lf::kTotaleRate).setFloat(totaleRate);
        if (irregolare) Irregolarita(std::string("Irregolarità in ") + "scadenze sommate");
        if (std::fabs(Arrotonda(5, totaleRate - f.totNettoDaPagare)) >= m_tolleranza) Irregolarita("Totale rate");
    }

    // 8. A document of no amount is listed, with a note.
    if (f.totaleDocumento == 0) Irregolarita("Totale nullo (avviso non bloccante)", false);

    // 9 to 11.
    ControlloProtocollo(motore, f);
    ControlloCodiciIva(f);
    ControlloContiRighe(f);

    // 12. The bills-transfer exceptions of the instalments.
    if (p.Tipo == TipoContabilizzazione::FattureEdEffetti && causale2 < 1 && !m_errore && conScadenze) {
        const Eccezioni e = ControlloEccezioni(f, f.tipoDocumento);
        if (!e.errore) {
            if (e.causale.empty()) m_lista->fieldByName(lf::kCausale2).clear();
            else m_lista->fieldByName(lf::kCausale2).setInteger(parseInteger(e.causale).value_or(0));
        }
    }

    // 13.
    PostaRecord();
}

void AnalisiFatture::SoloEffetti(const ParametriContabilizzazione &, TContabilizzaFattura &motore, const Fattura &f) {
    // 1. The document type and its giro code.
    std::string giro = "0";
    const std::optional<TipoDoc> tipo = LeggiTipoDoc(f.tipoDocumento);
    bool segnalato = false;
    auto segnala = [&](const std::string &parole) {
        m_riepilogo += m_prefisso + parole;
        segnalato = true;
    };
    if (!tipo) segnala("Tipo documento");
    else if (!tipo->causaleGiro.empty()) giro = tipo->causaleGiro;

    // 2. The bills of the invoice: their total, their groups, whether one is still to post.
    ApriScadenzeFattura(f);
    double totaleEffetti = 0;
    bool daContabilizzare = false, irregolare = false;
    for (; !m_scadenze->eof(); m_scadenze->next()) {
        if (!Effetto(m_scadenze->fieldByName("TipoPagamento").asInteger())) continue;
        totaleEffetti += m_scadenze->fieldByName("ImportoRata").asFloat();
        double importo = 0;
        if (TContabilizzaFattura::CheckSommeRata(*m_scadenze, importo) == EsitoSommeRata::Irregolare) irregolare = true;
        if (m_impostazioni.EffettiNoCheckCont == 1) daContabilizzare = daContabilizzare || f.registrato == "1";
        else daContabilizzare = daContabilizzare || m_scadenze->fieldByName("Contabilizzato").asInteger() != 1;
    }
    if (!daContabilizzare) return;
    if (irregolare) segnala("Irregolarità in scadenze sommate");

    // 3. Without a giro code of the type, the exceptions of the bills must give one.
    const long long codiceGiro = parseInteger(giro).value_or(0);
    std::optional<std::string> eccezione;
    if (codiceGiro < 1) {
        if (segnalato) return;
        const Eccezioni e = ControlloEccezioni(f, f.tipoDocumento);
        m_errore = false;   // findings of the selection do not set the status
        if (e.causale.empty()) return;   // no code at all for the bills: nothing this mode could post
        eccezione = e.causale;
    }

    // 4 and 5. Listed: the checks of the invoice entry's data.
    AppendiRecord(f);
    m_errore = false;
    if (tipo) {
        m_lista->fieldByName(lf::kCausale1).setString(tipo->causaleContabile);
        ControlloCausaleContabile(tipo->causaleContabile, f, "sez. iva");
    }
    if (codiceGiro > 0) {
        m_lista->fieldByName(lf::kCausale2).setInteger(codiceGiro);
        if (!InCausali(codiceGiro)) Irregolarita(std::string("Tipo documento - ") + "Causale giro cassa eff. sconosciuta");
    } else if (eccezione) {
        m_lista->fieldByName(lf::kCausale2).setInteger(parseInteger(*eccezione).value_or(0));
    }
    if (tipo && GenereDaTipoDocumento(tipo->fatturaNotaCredito) == GenereDocumento::Sconosciuto)
        Irregolarita(std::string("Tipo documento - non ") + "identificata fattura o nota credito");
    long long movimentaCPartita = 0;
    if (tipo && m_causali->findKey({Value{parseInteger(tipo->causaleContabile).value_or(0)}}))
        movimentaCPartita = m_causali->fieldByName("MovimentaCPartita").asInteger();
    ControlloPersona(f, movimentaCPartita);
    m_lista->fieldByName(lf::kTotaleDaPagare).setFloat(f.totNettoDaPagare);
    m_lista->fieldByName(lf::kTotaleRate).setFloat(totaleEffetti);
    if (std::fabs(Arrotonda(5, totaleEffetti - f.totNettoDaPagare)) >= m_tolleranza) Irregolarita("Totale rate");
    if (f.totaleDocumento == 0) Irregolarita("Totale nullo (avviso non bloccante)", false);
    if (f.registrato != "1") ControlloProtocollo(motore, f);
    ControlloCodiciIva(f);
    ControlloContiRighe(f);
    PostaRecord();
}

void AnalisiFatture::ControlloCausaleContabile(const std::string &causaleTesto, const Fattura &f,
                                               const char *sezioneIva) {
    const long long causale = parseInteger(causaleTesto).value_or(0);
    if (!causaleTesto.empty()) m_lista->fieldByName(lf::kCausale1).setInteger(causale);
    if (!m_causali->findKey({Value{causale}})) {
        Irregolarita(std::string("Tipo documento - ") + "Causale contabilizz. sconosciuta");
        return;
    }
    // The VAT slot: the first slot of type 2, 4 or 5 gives the VAT lines their account and side.
    std::string conto, lato;
    for (int n = 1; n <= 7; ++n) {
        const long long t = m_causali->fieldByName("TipoImporto" + std::to_string(n)).asInteger();
        if (t == 2 || t == 4 || t == 5) {
            conto = trim(m_causali->fieldByName("Conto" + std::to_string(n)).asString());
            lato = trim(m_causali->fieldByName("DA" + std::to_string(n)).asString());
            break;
        }
    }
    const bool registroIva = !m_causali->fieldByName("NRegistroIva").isNull();
    if ((lato.empty() || (f.totaleIva > 0.01 && conto.empty())) && registroIva)
        Irregolarita(std::string("Tipo documento - ") + "Causale contabilizzazione con dati incompleti " + sezioneIva);
}

void AnalisiFatture::ControlloPersona(const Fattura &f, long long movimentaCPartita) {
    const PersonaLetta persona = LeggiPersona(f.persona);
    const char *chi = m_acquisti ? "fornitore" : "cliente";
    if (!persona.trovata) {
        Irregolarita(std::string("Codice ") + chi);
        m_lista->fieldByName(lf::kRagSoc).setString(m_acquisti ? "Fornitore sconosciuto" : "Cliente sconosciuto");
        return;
    }
    // The list's field holds 20 characters; the short name is cut to fit, as the list only shows it.
    m_lista->fieldByName(lf::kRagSoc).setString(QString::fromStdString(persona.descrizione).left(20).toStdString());
    auto controlla = [&](const std::string &conto, const std::string &parole) {
        if (conto.empty() || !InPConti(conto)) Irregolarita(parole);
    };
    controlla(persona.conto, std::string("conto associato al ") + chi);
    if (movimentaCPartita == 1) controlla(persona.contropartita, std::string("contropartita associata al ") + chi);
}

void AnalisiFatture::ControlloProtocollo(TContabilizzaFattura &motore, const Fattura &f) {
    const long long causale = m_lista->fieldByName(lf::kCausale1).asInteger();
    const EsitoProtocollo esito =
        m_acquisti ? motore.TestProtocollo(static_cast<int>(causale), f.nDocumento, f.dataDocumento, f.nProtocollo,
                                           f.dataRegistrazione)
                   : motore.TestProtocollo(static_cast<int>(causale), f.nDocumento, f.dataDocumento, "-1", "");
    if (esito == EsitoProtocollo::Impegnato) Irregolarita("Numero protocollo impegnato");
    else if (esito == EsitoProtocollo::Mancante) Irregolarita("Numero protocollo non settato");
    // A protocol that is no number would stop the run at this invoice: it is refused here instead.
    else if (esito == EsitoProtocollo::NonNumerico) Irregolarita("Numero protocollo non numerico");
}

void AnalisiFatture::ControlloCodiciIva(const Fattura &f) {
    for (int k = 0; k < 5; ++k) {
        if (f.imponibile[k] > 0 && (f.codIva[k].empty() || f.codIva[k] == "0")) {
            Irregolarita("codici iva - codice iva nullo, non usare codice iva 0");
            return;
        }
    }
}

void AnalisiFatture::ControlloContiRighe(const Fattura &f) {
    if (!m_contiRigheAttivi) {
        m_contiRigheAttivi = m_impostazioni.ContropartitaInRighe() ||
                             trim(m_dataModule.ValoreTabX("AbilitaContropartitaSuClassificazione", false)) == "1";
        if (!m_impostazioni.ContropartitaInRighe() && *m_contiRigheAttivi)
            m_classificazione = upper(trim(m_dataModule.ValoreTabX("ClassificazioneControPartita", false)));
    }
    if (!*m_contiRigheAttivi) return;

    firebird::Query &q = *m_queryAux;
    q.close();
    q.clearSql();
    if (m_impostazioni.ContropartitaInRighe()) {
        q.addLine(std::string("SELECT IMPORTO, CONTO FROM ") + TabellaRighe() + " WHERE CODICEFATTURA = :ID ORDER BY NRIGA");
    } else {
        if (!NomeSemplice(m_classificazione))
            throw Error("La classificazione della contropartita \"" + m_classificazione +
                        "\" (ClassificazioneControPartita) non è un nome di tabella valido");
        const char *colonna = m_acquisti ? "DESCRIZIONE3" : "DESCRIZIONE2";
        q.addLine(std::string("SELECT SUM(R.IMPORTO) AS IMPORTO, COALESCE(C.") + colonna + ", 'DEFAULT') AS CONTO");
        q.addLine(std::string("FROM ") + TabellaRighe() + " R INNER JOIN ANAMAG A ON R.CODICEARTICOLO = A.CODICE");
        q.addLine("AND COALESCE(R.ESTENSIONECODICE, '') = COALESCE(A.ESTENSIONE, '')");
        q.addLine("LEFT JOIN " + m_classificazione + " C ON A." + m_classificazione + " = C.DESCRIZIONE");
        q.addLine("WHERE R.CODICEFATTURA = :ID");
        q.addLine(std::string("GROUP BY C.") + colonna + " ORDER BY 1 DESC");
    }
    q.setParam("ID", f.id);
    bool errate = false;
    {
        Lettura lettura(q);
        for (; !q.eof(); q.next()) {
            if (q.fieldByName("IMPORTO").asFloat() == 0) continue;
            const std::string conto = Testo(q, "CONTO");
            if (conto != "DEFAULT" && (conto.empty() || !InPConti(conto))) errate = true;
        }
    }
    if (errate) Irregolarita("conti associati alle righe documento");
}

AnalisiFatture::Eccezioni AnalisiFatture::ControlloEccezioni(const Fattura &f, const std::string &tipoDocumento) {
    Eccezioni esito;
    const bool eraErrore = m_errore;
    m_errore = false;
    long long effetti = 0, agganciati = 0;
    bool piuCausali = false;
    ApriScadenzeFattura(f);
    for (; !m_scadenze->eof(); m_scadenze->next()) {
        const long long tipoPagamento = m_scadenze->fieldByName("TipoPagamento").asInteger();
        if (!Effetto(tipoPagamento)) continue;
        ++effetti;
        const std::string scadenza = m_scadenze->fieldByName("DataScadenza").asDate().toItalian();
        long long banca = m_scadenze->fieldByName("CodiceNsBanca").asInteger();
        if (banca == 0 && m_scadenze->fieldByName("Raggruppato").asInteger() > 0)
            banca = RicavaCodiceNsBanca(std::to_string(std::llround(m_scadenze->fieldByName("CodiceInterno").asFloat())));
        const std::optional<std::string> codice = CercaEccezione(tipoDocumento, tipoPagamento, banca);
        if (!codice) {
            if (banca < 1 && EccezioniConBanca(tipoDocumento, tipoPagamento))
                Irregolarita("Codice ns. " + std::string("banca per la scadenza del ") + scadenza +
                             " (possibilità di agganciare eccezioni " + "causale giro effetti se si specifica il " +
                             "codice ns. banca)");
            continue;
        }
        ++agganciati;
        if (!InCausali(parseInteger(*codice).value_or(0)))
            Irregolarita(std::string("Causale giro ") + "cassa eff. sconosciuta (eccezione sulla " + "scadenza del " +
                         scadenza + ", Tipo doc.: \"" + tipoDocumento + "\", Tipo pag.: \"" +
                         std::to_string(tipoPagamento) + "\", Cod. Ns. Banca: \"" + std::to_string(banca) + "\")");
        if (esito.causale.empty()) {
            esito.causale = *codice;
        } else if (esito.causale != *codice && !piuCausali) {
            piuCausali = true;
            Irregolarita(std::string("le ") + "eccezioni relative alle scadenze " + "associate a questa fattura richiamano " +
                             "più di una causale per gli effetti",
                         false);
            esito.causale = "0";
        }
    }
    if (agganciati > 0 && agganciati < effetti)
        Irregolarita(std::string("Eccezioni causale ") + "giro effetti, non tutte le scadenze hanno " +
                     "agganciato un eccezione");
    esito.errore = m_errore;
    m_errore = m_errore || eraErrore;
    return esito;
}

long long AnalisiFatture::RicavaCodiceNsBanca(const std::string &codiceInterno) {
    const std::optional<double> codice = parseNumber(codiceInterno);
    if (!codice) return 0;
    tables::Table &t = *m_scadenzePerCodice;
    if (!t.findKey({Value{*codice}})) return 0;
    const double capofila = t.fieldByName("CodiceIntRaggrupp").asFloat();
    if (!t.findKey({Value{capofila}})) return 0;
    return t.fieldByName("CodiceNsBanca").asInteger();
}

std::optional<AnalisiFatture::TipoDoc> AnalisiFatture::LeggiTipoDoc(const std::string &tipo) {
    if (auto it = m_tipiDoc.find(tipo); it != m_tipiDoc.end()) return it->second;
    std::optional<TipoDoc> letto;
    if (m_dataModule.EntraNellaColonna("TIPIDOC", "TIPODOCUMENTO", tipo)) {
        firebird::Query &q = *m_queryAux;
        q.close();
        q.setSql("SELECT CAUSALECONTABILE, FATTURANOTACREDITO, CAUSALEGIROCASSAEFFETTI FROM TIPIDOC "
                 "WHERE TIPODOCUMENTO = :TIPO");
        q.setParam("TIPO", tipo);
        Lettura lettura(q);
        if (!q.eof())
            letto = TipoDoc{Testo(q, "CAUSALECONTABILE"), Testo(q, "FATTURANOTACREDITO"),
                            Testo(q, "CAUSALEGIROCASSAEFFETTI")};
    }
    m_tipiDoc.emplace(tipo, letto);
    return letto;
}

AnalisiFatture::PersonaLetta AnalisiFatture::LeggiPersona(const std::string &codice) {
    if (auto it = m_persone.find(codice); it != m_persone.end()) return it->second;
    PersonaLetta p;
    const char *tabella = m_acquisti ? "FORNITO" : "CLIENTI";
    if (m_dataModule.EntraNellaColonna(tabella, "CODICE", codice)) {
        firebird::Query &q = *m_queryAux;
        q.close();
        q.setSql(std::string("SELECT DESCRIZIONESINTETICA, CONTO, CONTROPARTITAABITUALE FROM ") + tabella +
                 " WHERE CODICE = :CODICE");
        q.setParam("CODICE", codice);
        Lettura lettura(q);
        if (!q.eof()) {
            p.trovata = true;
            p.descrizione = Testo(q, "DESCRIZIONESINTETICA");
            p.conto = Testo(q, "CONTO");
            p.contropartita = Testo(q, "CONTROPARTITAABITUALE");
        }
    }
    m_persone.emplace(codice, p);
    return p;
}

bool AnalisiFatture::InCausali(long long codice) { return m_causali->findKey({Value{codice}}); }

bool AnalisiFatture::InPConti(const std::string &conto) { return m_pconti->findKey({Value{conto}}); }

bool AnalisiFatture::Effetto(long long tipoPagamento) {
    if (auto it = m_effetti.find(tipoPagamento); it != m_effetti.end()) return it->second;
    const bool effetto = m_tipiPag->findKey({Value{tipoPagamento}}) &&
                         m_tipiPag->fieldByName("Regole").asString().find(kRegolaRiba) != std::string::npos;
    m_effetti.emplace(tipoPagamento, effetto);
    return effetto;
}

std::optional<std::string> AnalisiFatture::CercaEccezione(const std::string &tipoDocumento, long long tipoPagamento,
                                                          long long banca) {
    const auto chiave = std::make_tuple(tipoDocumento, tipoPagamento, banca < 1 ? 0 : banca);
    if (auto it = m_eccezioni.find(chiave); it != m_eccezioni.end()) return it->second;
    std::optional<std::string> codice;
    if (m_dataModule.EntraNellaColonna("ECCCAUEFFETTI", "TIPODOCUMENTO", tipoDocumento)) {
        firebird::Query &q = *m_queryAux;
        q.close();
        q.setSql(std::string("SELECT CAUSALEGIROEFFETTI FROM ECCCAUEFFETTI WHERE TIPODOCUMENTO = :TIPO "
                             "AND TIPOPAGAMENTO = :PAGAMENTO AND ") +
                 (banca < 1 ? "CODICENSBANCA IS NULL" : "CODICENSBANCA = :BANCA"));
        q.setParam("TIPO", tipoDocumento);
        q.setParam("PAGAMENTO", tipoPagamento);
        if (banca >= 1) q.setParam("BANCA", banca);
        Lettura lettura(q);
        if (!q.eof()) codice = Testo(q, "CAUSALEGIROEFFETTI");
    }
    m_eccezioni.emplace(chiave, codice);
    return codice;
}

bool AnalisiFatture::EccezioniConBanca(const std::string &tipoDocumento, long long tipoPagamento) {
    const auto chiave = std::make_pair(tipoDocumento, tipoPagamento);
    if (auto it = m_eccezioniConBanca.find(chiave); it != m_eccezioniConBanca.end()) return it->second;
    bool esistono = false;
    if (m_dataModule.EntraNellaColonna("ECCCAUEFFETTI", "TIPODOCUMENTO", tipoDocumento)) {
        firebird::Query &q = *m_queryAux;
        q.close();
        q.setSql("SELECT COUNT(*) FROM ECCCAUEFFETTI WHERE TIPODOCUMENTO = :TIPO AND TIPOPAGAMENTO = :PAGAMENTO "
                 "AND CODICENSBANCA IS NOT NULL");
        q.setParam("TIPO", tipoDocumento);
        q.setParam("PAGAMENTO", tipoPagamento);
        Lettura lettura(q);
        esistono = !q.eof() && q.field(0).asInteger() > 0;
    }
    m_eccezioniConBanca.emplace(chiave, esistono);
    return esistono;
}

void AnalisiFatture::ApriScadenzeFattura(const Fattura &f) {
    const std::vector<Value> chiave = {Value{f.dataDocumento}, Value{f.nDocumento}, Value{f.persona}};
    m_scadenze->setRange(chiave, chiave);
    m_scadenze->first();
}

} // namespace bpx
