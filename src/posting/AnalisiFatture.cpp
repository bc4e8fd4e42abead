// The batch analysis. The invoice, its document type, its instalments and its bills are read as the run
// reads them (LetturaFattura), so an invoice listed as postable is one the run can post balanced. Master
// data (document types, customers or suppliers, payment types, exceptions) are read once per analysis.
// The posting engine is created for the journal lock and for its protocol and summed-instalment checks;
// it writes nothing. One invoice's trouble never stops the others: it is listed as refused with its
// error's text.
#include "posting/AnalisiFatture.h"

#include "common/Errors.h"
#include "common/Euro.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "posting/ContabilizzaFattura.h"
#include "posting/GenereFattura.h"
#include "posting/RipristinoContabilizzazione.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"
#include "settings/TabelleLavoro.h"

#include <QString>

#include <cctype>

namespace bpx {

using tables::Value;
namespace lf = lista_fatture;

namespace {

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
    try {
        m_impostazioni = LeggiImpostazioniDitta(m_lavoroDir);
    } catch (const Error &e) {
        m_erroreImpostazioni = e.what();
    }

    // The list: the free-table rule, then (re)made unless an existing one of this layout was free.
    const std::string cartellaLista = joinPath(store.GetV("TempDir"), lf::Cartella(acquisti));
    makeDirectories(cartellaLista);
    m_lista = std::make_unique<tables::Table>(cartellaLista, lf::NomeFile(acquisti));
    const tables::TableDef struttura = lf::Struttura(acquisti);
    // The sales list is kept between calls (what the last analysis listed can still be posted); the
    // purchase window starts from its mode, which empties it.
    bool crea = VerificaTabellaLibera(*m_lista, acquisti ? Contenuto::Svuota : Contenuto::Conserva) != kEsisteLibera;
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
    apri(m_pconti, "PCONTI", "PCONTI.DB");
    apri(m_causali, "INITAB/CAUSALI", "CAUSALI.DB");
    Lettura();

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
    if (!RileggiImpostazioni()) return false;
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

    NuovaAnalisi(p);
    if (avanzamento) avanzamento(0);
    EsaminaFatture(p, motore, SelezionaFatture(p, filtro), avanzamento);
    m_lista->first();
    ui::showInformation("Analisi terminata");
    return true;
}

bool AnalisiFatture::RileggiImpostazioni() {
    // A table that cannot be read stops the analysis, since the defaults would judge the invoices by
    // other rules than the firm's.
    try {
        m_impostazioni = LeggiImpostazioniDitta(m_lavoroDir);
        m_erroreImpostazioni.reset();
    } catch (const Error &e) {
        m_erroreImpostazioni = e.what();
    }
    if (m_erroreImpostazioni) {
        ui::showError(*m_erroreImpostazioni);
        return false;
    }
    return true;
}

void AnalisiFatture::NuovaAnalisi(const ParametriContabilizzazione &p) {
    SvuotaLista();
    m_lista->setIndexName(m_acquisti && p.FiltroRicezione ? lf::kIndiceRicezione : "");
    m_lettura.reset();   // master data read afresh
    m_persone.clear();
    m_protocolliElencati.clear();
    m_contiRigheAttivi.reset();
}

std::vector<TestataFattura> AnalisiFatture::SelezionaFatture(const ParametriContabilizzazione &p,
                                                             const FiltroFatture &filtro) {
    const bool ricezione = m_acquisti && p.FiltroRicezione;
    firebird::Query &q = *m_query;
    q.close();
    q.clearSql();
    q.addLine(std::string("SELECT A.* FROM ") + TabellaFatture() + " A LEFT JOIN LINEE B ON A.LINEA = B.NOME");
    CondizioniSelezione(q, "A.", p, filtro, m_acquisti);
    q.addLine("AND ((B.OBBLIGOMOVMAG = '1' AND A.SCARICATO = '1') OR B.OBBLIGOMOVMAG = '0' OR B.OBBLIGOMOVMAG IS NULL)");
    q.addLine(ricezione ? "ORDER BY A.RECEPTION_TIME, A.NDOCUMENTO" : "ORDER BY A.DATADOCUMENTO, A.NDOCUMENTO");

    // The whole selection is read first: the checks run their own queries in the same transaction.
    std::vector<TestataFattura> fatture;
    firebird::QueryGuard lettura(q);
    for (; !q.eof(); q.next()) fatture.push_back(Lettura().Testata(q));
    return fatture;
}

void AnalisiFatture::EsaminaFatture(const ParametriContabilizzazione &p, TContabilizzaFattura &motore,
                                    const std::vector<TestataFattura> &fatture,
                                    const std::function<void(long long)> &avanzamento) {
    for (const TestataFattura &f : fatture) {
        try {
            Elabora(p, motore, f);
        } catch (const Error &e) {
            // The invoice's own trouble (a value that does not fit, a row that cannot be read): it is
            // listed as refused with the error's words, and the others are examined as usual.
            FatturaIlleggibile(f, e.what());
        }
        if (avanzamento) avanzamento(m_elaborate);
    }
}

void AnalisiFatture::FatturaIlleggibile(const TestataFattura &f, const std::string &errore) {
    const bool elencata = m_lista->state() != tables::TableState::Browse;
    if (elencata) m_lista->cancel();
    m_errore = true;
    m_riepilogo += m_prefisso + errore;
    if (!elencata) return;   // the error came before the invoice was to be listed: nothing to list
    --m_elaborate;
    try {
        AppendiRecord(f);
        PostaRecord();
    } catch (const Error &) {
        // Not even its bare record could be stored: the report line stays.
        if (m_lista->state() != tables::TableState::Browse) m_lista->cancel();
    }
}

LetturaFattura &AnalisiFatture::Lettura() {
    if (!m_lettura) m_lettura = std::make_unique<LetturaFattura>(m_dataModule, m_impostazioni, m_acquisti);
    return *m_lettura;
}

void AnalisiFatture::Elabora(const ParametriContabilizzazione &p, TContabilizzaFattura &motore,
                             const TestataFattura &f) {
    m_prefisso = std::string(m_acquisti ? "\r\nFt. car. del " : "\r\nFt. del ") + f.dataDocumento.toItalian() +
                 " N° " + f.nDocumento + (m_acquisti ? " fornitore: " : " cliente: ") + f.codicePersona +
                 " irregolarità in ";
    m_errore = false;
    m_totaleRateSegnalato = false;
    m_protocollo.reset();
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

void AnalisiFatture::ScriviTesto(const char *campo, const std::string &testo) {
    int dimensione = 0;
    for (const tables::FieldDef &d : m_lista->definition().fields)
        if (upper(d.name) == upper(campo)) dimensione = d.size;
    const QString q = QString::fromStdString(testo);
    m_lista->fieldByName(campo).setString(dimensione > 0 && q.size() > dimensione ? q.left(dimensione).toStdString()
                                                                                  : testo);
}

void AnalisiFatture::AppendiRecord(const TestataFattura &f) {
    ++m_elaborate;
    m_lista->append();
    m_lista->fieldByName(lf::kDataDocumento).setDate(f.dataDocumento);
    m_lista->fieldByName(lf::kNDocumento).setString(f.nDocumento);
    if (m_acquisti && !f.ricezione.empty()) m_lista->fieldByName(lf::kReceptionTime).setString(f.ricezione);
    m_lista->fieldByName(lf::kCodicePersona).setString(f.codicePersona);
    ScriviTesto(lf::kTipoDocumento, f.tipoDocumento);
}

void AnalisiFatture::PostaRecord() {
    if (m_errore) m_lista->fieldByName(lf::kStatus).setString(lf::kStatusErrore);
    m_lista->post();
    // The protocol of a postable invoice is taken for the rest of the batch.
    if (!m_errore && m_protocollo) m_protocolliElencati.insert(*m_protocollo);
}

void AnalisiFatture::ControlliFattura(const ParametriContabilizzazione &p, TContabilizzaFattura &motore,
                                      const TestataFattura &f) {
    AppendiRecord(f);

    // 1 to 5.
    const CausaliTipo causali = ControlloTipoDocumento(f);

    // 6. The customer or supplier.
    ControlloPersona(f, causali.movimentaCPartita);

    // 7. The instalments against the amount to be paid.
    m_lista->fieldByName(lf::kTotaleDaPagare).setFloat(f.totNettoDaPagare);
    const bool controllaRate = p.Tipo == TipoContabilizzazione::FattureEdEffetti ||
                               (p.Tipo == TipoContabilizzazione::SoloFatture && !p.EscludiControlloTotaleRate);
    const std::vector<RataFattura> rate = Lettura().Rate(f);
    if (controllaRate) ControlloRate(f, rate);

    // 8. A document of no amount is listed, with a note.
    if (f.totaleDocumento == 0) Irregolarita("Totale nullo (avviso non bloccante)", false);
    // An amount with more decimals than the document allows could only reach the books rounded, unlike
    // the invoice, or unbalanced.
    if (const std::optional<std::string> importo = f.ImportoConTroppiDecimali()) TroppiDecimali(f, *importo);

    // 9 to 11.
    ControlloProtocollo(motore, f);
    ControlloCodiciIva(f);
    ControlloContiRighe(f);

    if (p.Tipo == TipoContabilizzazione::FattureEdEffetti) {
        // 12. The bills-transfer exceptions of the instalments.
        if (causali.causale2 < 1 && !m_errore && !rate.empty()) AgganciaEccezioni(f, rate);
        // The bills as the run will post them.
        if (!m_errore) ControlloEffetti(f, rate, m_totaleRateSegnalato);
    }

    // 13.
    PostaRecord();
}

AnalisiFatture::CausaliTipo AnalisiFatture::ControlloTipoDocumento(const TestataFattura &f) {
    CausaliTipo causali;
    // 1. The document type.
    const TipoDocumentoContabile *tipo = Lettura().TipoDocumento(f.tipoDocumento);
    if (!tipo) Irregolarita("Tipo documento non riconosciuto");
    else if (tipo->causaleContabile.empty()) Irregolarita("causale contabilizzazione non settata");
    if (m_errore) return causali;

    // 2. The kind of document.
    if (tipo->Genere() == GenereFattura::Sconosciuto)
        Irregolarita(std::string("Tipo documento - ") + "non identificata fattura o nota credito");
    if (m_errore) return causali;

    // 3 and 4. The reason code and its VAT slot.
    ControlloCausaleContabile(tipo->causaleContabile, f, "sez. IVA");
    causali.movimentaCPartita = MovimentaCPartita(tipo->causaleContabile);
    if (m_errore) return causali;

    // 5. The bills-transfer reason code.
    causali.causale2 = parseInteger(tipo->causaleGiro).value_or(0);
    if (!tipo->causaleGiro.empty()) m_lista->fieldByName(lf::kCausale2).setInteger(causali.causale2);
    if (causali.causale2 > 0 && !InCausali(causali.causale2))
        Irregolarita(std::string("Tipo documento - ") + "Causale giro cassa eff. sconosciuta");
    return causali;
}

void AnalisiFatture::ControlloRate(const TestataFattura &f, const std::vector<RataFattura> &rate) {
    Importo totaleRate = Importo::DelDocumento(0, f.dataDocumento);
    bool irregolare = false;
    for (const RataFattura &r : rate) {
        totaleRate += r.importo;
        irregolare = irregolare || r.somme == EsitoSommeRata::Irregolare;
    }
    if (irregolare) Irregolarita(std::string("Irregolarità in ") + "scadenze sommate");
    if (ControlloTotaleRate(f, totaleRate)) m_totaleRateSegnalato = true;
}

bool AnalisiFatture::ControlloTotaleRate(const TestataFattura &f, const Importo &totaleRate) {
    m_lista->fieldByName(lf::kTotaleRate).setFloat(totaleRate.Valore());
    // Against the amount to be paid as stored (not rounded), as the product compares them.
    if (totaleRate.UgualeA(f.totNettoDaPagare)) return false;
    Irregolarita("Totale rate");
    return true;
}

void AnalisiFatture::AgganciaEccezioni(const TestataFattura &f, const std::vector<RataFattura> &rate) {
    const Eccezioni e = ControlloEccezioni(f, rate);
    if (e.errore) return;
    if (e.causale.empty()) m_lista->fieldByName(lf::kCausale2).clear();
    else m_lista->fieldByName(lf::kCausale2).setInteger(parseInteger(e.causale).value_or(0));
}

void AnalisiFatture::ControlloEffetti(const TestataFattura &f, const std::vector<RataFattura> &rate,
                                      bool totaleRateSegnalato) {
    const long long causale2 = m_lista->fieldByName(lf::kCausale2).asInteger();
    const PianoEffetti piano = Lettura().Piano(f, rate, causale2);
    if (!piano.DaRegistrare()) return;
    // A transfer entry is one customer line against its bills: a difference to the amount to be paid
    // could only be posted off balance.
    if (!totaleRateSegnalato && !piano.differenza.Nullo())
        Irregolarita("Totale effetti - differenza di " + formatFloat(piano.differenza.Valore()) +
                     " tra totale da pagare e totale rate");
}

void AnalisiFatture::SoloEffetti(const ParametriContabilizzazione &, TContabilizzaFattura &motore,
                                 const TestataFattura &f) {
    // 1. The document type and its giro code.
    std::string giro = "0";
    const TipoDocumentoContabile *tipo = Lettura().TipoDocumento(f.tipoDocumento);
    bool segnalato = false;
    auto segnala = [&](const std::string &parole) {
        m_riepilogo += m_prefisso + parole;
        segnalato = true;
    };
    if (!tipo) segnala("Tipo documento");
    else if (!tipo->causaleGiro.empty()) giro = tipo->causaleGiro;

    // 2. The bills of the invoice.
    const std::vector<RataFattura> rate = Lettura().Rate(f);
    const EffettiFattura effetti = EsaminaEffetti(f, rate);
    if (!effetti.daContabilizzare) return;
    if (effetti.irregolare) segnala("Irregolarità in scadenze sommate");

    // 3. Without a giro code of the type, the exceptions of the bills must give one.
    const long long codiceGiro = parseInteger(giro).value_or(0);
    std::optional<std::string> eccezione;
    if (codiceGiro < 1) {
        if (segnalato) return;
        const Eccezioni e = ControlloEccezioni(f, rate);
        m_errore = false;   // findings of the selection do not set the status
        if (e.causale.empty()) return;   // no code at all for the bills: nothing this mode could post
        eccezione = e.causale;
    }

    // 4 and 5.
    ElencaEffetti(motore, f, tipo, codiceGiro, eccezione, rate, effetti);
}

AnalisiFatture::EffettiFattura AnalisiFatture::EsaminaEffetti(const TestataFattura &f,
                                                              const std::vector<RataFattura> &rate) const {
    EffettiFattura effetti{Importo::DelDocumento(0, f.dataDocumento)};
    for (const RataFattura &r : rate) {
        if (!r.effetto) continue;
        effetti.totale += r.importo;
        if (r.somme == EsitoSommeRata::Irregolare) effetti.irregolare = true;
        if (m_impostazioni.EffettiNoCheckCont == 1) effetti.daContabilizzare = effetti.daContabilizzare || f.Registrata();
        else effetti.daContabilizzare = effetti.daContabilizzare || r.contabilizzato != 1;
    }
    return effetti;
}

void AnalisiFatture::ElencaEffetti(TContabilizzaFattura &motore, const TestataFattura &f,
                                   const TipoDocumentoContabile *tipo, long long codiceGiro,
                                   const std::optional<std::string> &eccezione, const std::vector<RataFattura> &rate,
                                   const EffettiFattura &effetti) {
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
    if (tipo && tipo->Genere() == GenereFattura::Sconosciuto)
        Irregolarita(std::string("Tipo documento - non ") + "identificata fattura o nota credito");
    ControlloPersona(f, tipo ? MovimentaCPartita(tipo->causaleContabile) : 0);
    m_lista->fieldByName(lf::kTotaleDaPagare).setFloat(f.totNettoDaPagare);
    const bool totaleRateSegnalato = ControlloTotaleRate(f, effetti.totale);
    // The bills of an irregular group can never be posted: the invoice is refused rather than listed
    // as postable for ever (the words are already in the report).
    if (effetti.irregolare) m_errore = true;
    if (f.totaleDocumento == 0) Irregolarita("Totale nullo (avviso non bloccante)", false);
    if (!f.Registrata()) ControlloProtocollo(motore, f);
    ControlloCodiciIva(f);
    ControlloContiRighe(f);
    if (!m_errore) ControlloEffetti(f, rate, totaleRateSegnalato);
    PostaRecord();
}

long long AnalisiFatture::MovimentaCPartita(const std::string &causaleContabile) {
    if (!m_causali->findKey({Value{parseInteger(causaleContabile).value_or(0)}})) return 0;
    return m_causali->fieldByName("MovimentaCPartita").asInteger();
}

void AnalisiFatture::ControlloCausaleContabile(const std::string &causaleTesto, const TestataFattura &f,
                                               const char *sezioneIva) {
    const long long causale = parseInteger(causaleTesto).value_or(0);
    if (!causaleTesto.empty()) m_lista->fieldByName(lf::kCausale1).setInteger(causale);
    if (!m_causali->findKey({Value{causale}})) {
        Irregolarita(std::string("Tipo documento - ") + "Causale contabilizz. sconosciuta");
        return;
    }
    // The VAT slot: the first slot of type 2, 4 or 5 gives the VAT lines their account and side.
    CodiceConto conto;
    std::string lato;
    for (int n = 1; n <= 7; ++n) {
        const long long t = m_causali->fieldByName("TipoImporto" + std::to_string(n)).asInteger();
        if (t == 2 || t == 4 || t == 5) {
            conto = CodiceConto::ComeScritto(trim(m_causali->fieldByName("Conto" + std::to_string(n)).asString()));
            lato = trim(m_causali->fieldByName("DA" + std::to_string(n)).asString());
            break;
        }
    }
    const bool registroIva = !m_causali->fieldByName("NRegistroIva").isNull();
    if ((lato.empty() || (f.totaleIva > 0.01 && conto.Vuoto())) && registroIva)
        Irregolarita(std::string("Tipo documento - ") + "Causale contabilizzazione con dati incompleti " + sezioneIva);
}

void AnalisiFatture::ControlloPersona(const TestataFattura &f, long long movimentaCPartita) {
    const PersonaLetta persona = LeggiPersona(f.codicePersona);
    const char *chi = m_acquisti ? "fornitore" : "cliente";
    // The list's field holds 20 characters: the short name, and the words for a missing party too
    // ("Fornitore sconosciuto" has 21), are cut to fit, as the list only shows them.
    if (!persona.trovata) {
        Irregolarita(std::string("Codice ") + chi);
        ScriviTesto(lf::kRagSoc, m_acquisti ? "Fornitore sconosciuto" : "Cliente sconosciuto");
        return;
    }
    ScriviTesto(lf::kRagSoc, persona.descrizione);
    auto controlla = [&](const CodiceConto &conto, const std::string &parole) {
        if (conto.Vuoto() || !InPConti(conto)) Irregolarita(parole);
    };
    controlla(persona.conto, std::string("conto associato al ") + chi);
    if (movimentaCPartita == 1) controlla(persona.contropartita, std::string("contropartita associata al ") + chi);
}

void AnalisiFatture::ControlloProtocollo(TContabilizzaFattura &motore, const TestataFattura &f) {
    // A purchase is registered on its registration date: without one the run could not post it.
    if (m_acquisti && !parseDate(f.dataRegistrazione)) {
        Irregolarita("Data registrazione non settata");
        return;
    }
    const long long causale = m_lista->fieldByName(lf::kCausale1).asInteger();
    const EsitoProtocollo esito =
        m_acquisti ? motore.TestProtocollo(static_cast<int>(causale), f.nDocumento, f.dataDocumento, f.nProtocollo,
                                           f.dataRegistrazione)
                   : motore.TestProtocollo(static_cast<int>(causale), f.nDocumento, f.dataDocumento, "-1", "");
    if (esito == EsitoProtocollo::Impegnato) Irregolarita("Numero protocollo impegnato");
    else if (esito == EsitoProtocollo::Mancante) Irregolarita("Numero protocollo non settato");
    // A protocol that is no number would stop the run at this invoice: it is refused here instead.
    else if (esito == EsitoProtocollo::NonNumerico) Irregolarita("Numero protocollo non numerico");
    else if (esito == EsitoProtocollo::Libero && motore.UltimoProtocollo()) {
        // Free in the journal, but perhaps taken by an invoice listed before in this batch.
        // Protocol 0 (a sales number without leading digits) numbers nothing and is not taken.
        if (motore.UltimoProtocollo()->numero == 0) return;
        if (m_protocolliElencati.count(*motore.UltimoProtocollo())) Irregolarita("Numero protocollo impegnato");
        else m_protocollo = motore.UltimoProtocollo();
    }
}

void AnalisiFatture::ControlloCodiciIva(const TestataFattura &f) {
    for (int k = 0; k < 5; ++k) {
        if (f.imponibile[k] > 0 && (f.codIva[k].empty() || f.codIva[k] == "0")) {
            Irregolarita("codici iva - codice iva nullo, non usare codice iva 0");
            return;
        }
    }
}

void AnalisiFatture::ControlloContiRighe(const TestataFattura &f) {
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
    std::optional<std::string> troppiDecimali;
    {
        firebird::QueryGuard lettura(q);
        for (; !q.eof(); q.next()) {
            const double importo = q.fieldByName("IMPORTO").asFloat();
            if (importo == 0) continue;
            if (!troppiDecimali && !Importo::NeiDecimali(importo, DecimaliDocumento(f.dataDocumento)))
                troppiDecimali = "IMPORTO di riga " + formatFloat(importo);
            const std::string conto = Testo(q, "CONTO");
            if (conto != "DEFAULT" && (conto.empty() || !InPConti(CodiceConto::ComeScritto(conto)))) errate = true;
        }
    }
    if (errate) Irregolarita("conti associati alle righe documento");
    if (troppiDecimali) TroppiDecimali(f, *troppiDecimali);
}

void AnalisiFatture::TroppiDecimali(const TestataFattura &f, const std::string &importo) {
    const int decimali = DecimaliDocumento(f.dataDocumento);
    Irregolarita("importi - " + importo + ": più decimali di quanti ne ammette un documento in " +
                 (decimali == 0 ? "lire (nessuno)" : "euro (" + std::to_string(decimali) + ")"));
}

AnalisiFatture::Eccezioni AnalisiFatture::ControlloEccezioni(const TestataFattura &f, const std::vector<RataFattura> &rate) {
    const std::string &tipoDocumento = f.tipoDocumento;
    Eccezioni esito;
    const bool eraErrore = m_errore;
    m_errore = false;
    long long effetti = 0, agganciati = 0;
    bool piuCausali = false;
    for (const RataFattura &r : rate) {
        const long long tipoPagamento = r.tipoPagamento;
        if (!r.effetto) continue;
        ++effetti;
        const std::string scadenza = r.scadenza.toItalian();
        const long long banca = r.banca;
        const std::optional<std::string> codice = Lettura().CausaleEccezione(tipoDocumento, tipoPagamento, banca);
        if (!codice) {
            if (banca < 1 && Lettura().EccezioniConBanca(tipoDocumento, tipoPagamento))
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
    return codice ? Lettura().RicavaCodiceNsBanca(*codice) : 0;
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
        firebird::QueryGuard lettura(q);
        if (!q.eof()) {
            p.trovata = true;
            p.descrizione = Testo(q, "DESCRIZIONESINTETICA");
            p.conto = CodiceConto::ComeScritto(Testo(q, "CONTO"));
            p.contropartita = CodiceConto::ComeScritto(Testo(q, "CONTROPARTITAABITUALE"));
        }
    }
    m_persone.emplace(codice, p);
    return p;
}

bool AnalisiFatture::InCausali(long long codice) { return m_causali->findKey({Value{codice}}); }

bool AnalisiFatture::InPConti(const CodiceConto &conto) { return m_pconti->findKey({Value{conto.Testo()}}); }

} // namespace bpx
