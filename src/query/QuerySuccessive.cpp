// Successive queries: a query whose source is the answer of the step before it. The first step lives
// under the window's key, every later one under (2000, chain number), linked by chain rows; the answer
// of the step at level L is copied into RSUCCLL.DB, the source of step L + 1. A step's structure can
// change after its successor was built: the validation below checks the successor against the new
// answer and keeps the chain consistent.
#include "query/AraQueryForm.h"

#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>

#include <algorithm>
#include <cstdio>

namespace bpx::query {

using tables::Table;

namespace {

// Level 3 gives "RSUCC03.DB".
std::string NomeRSucc(int livello) {
    char nome[32];
    std::snprintf(nome, sizeof nome, "RSUCC%02d.DB", livello);
    return nome;
}

// The "QUERY SUCCESSIVA" row, searched from the end; nullptr when the step has no successor.
const RigaDefinizione *RigaSuccessiva(const Definizione &righe) {
    // The search runs from the end, so when there are several such rows the last one is returned.
    for (auto r = righe.rbegin(); r != righe.rend(); ++r)
        if (r->tipo(TipoRiga::Catena) && r->nome == kQuerySuccessiva) return &*r;
    return nullptr;
}

// Returns true only when the user presses OK.
bool Domanda(const std::string &testo) {
    return ui::messageBox(testo, ui::BoxKind::Confirmation, ui::Buttons::OkCancel) == ui::Answer::Ok;
}

// colonna returns a negative index for a name the answer lacks.
bool ColonnaDellaRisposta(const RispostaQuery &r, const std::string &nome) { return r.colonna(nome) >= 0; }

} // namespace

// ---- the engine's part: validation and the rewrite of the successor --------------------------------

bool TFunzQuerForm::ValidazioneNuovaRisposta(StoricoQuery &storico, const ChiaveQuery &chiave, int *successore) {
    // Checks the successor against this step's new answer. successore stays 0 unless a successor
    // number is read. When Confronta reports false the check passes at once, and without a valid
    // successor the user may save the definition. Otherwise a missing field that the successor
    // uses gives false, with an offer to restore. No change offers a save, and any other change
    // rewrites the successor and saves this step without asking.
    if (successore) *successore = 0;
    const Definizione righe = LeggiRighe();
    if (!storico.Confronta(chiave, righe)) return true;
    const RigaDefinizione *riga = RigaSuccessiva(righe);
    const std::optional<long long> numero = riga ? LeggiNumeroCatena(riga->condizione) : std::nullopt;
    if (!numero) {
        if (Domanda(kAggiornareStorico)) storico.Salva(chiave, righe);
        return true;
    }
    const int s = static_cast<int>(*numero);
    if (successore) *successore = s;
    const Definizione seguente = storico.Righe(ChiaveSuccessiva(s));

    bool rimossoUsato = false, rimosso = false;
    // Only field rows before the first joined-table header are checked, and only the first of them
    // missing from the answer. That field counts as used when it is shown, or when any row's
    // condition starting with "(" contains its name as a substring.
    for (const RigaDefinizione &r : seguente) {
        if (r.tipo(TipoRiga::TabellaAggiunta)) break;
        if (!(r.tipo(TipoRiga::CampoNascosto) || r.tipo(TipoRiga::CampoMostrato))) continue;
        if (ColonnaDellaRisposta(m_risposta, r.nome)) continue;
        rimosso = true;
        rimossoUsato = r.tipo(TipoRiga::CampoMostrato);
        for (const RigaDefinizione &c : seguente)
            if (!c.condizione.empty() && c.condizione[0] == '(' && c.condizione.find(r.nome) != std::string::npos)
                rimossoUsato = true;
        break;
    }
    bool nuovo = false;
    // An answer column is new when no row of the successor carries its name, compared without
    // regard to case.
    for (int c = 0; c < m_risposta.numeroColonne() && !nuovo; ++c) {
        const std::string &nome = m_risposta.nomeColonna(c);
        nuovo = std::none_of(seguente.begin(), seguente.end(),
                             [&](const RigaDefinizione &r) { return equalsIgnoringCase(r.nome, nome); });
    }

    if (rimossoUsato) {
        if (Domanda(kRipristinoQuery)) {
            const Definizione memorizzate = storico.Righe(chiave);
            // Restoring copies the stored rows of this step into the engine's definition; an empty
            // stored definition leaves it unchanged. Either way the caller gets false.
            if (!memorizzate.empty()) ScriviDefinizione(m_definizione, memorizzate);
        }
        return false;
    }
    if (!rimosso && !nuovo) {
        if (Domanda(kAggiornareStorico)) storico.Salva(chiave, righe);
        return true;
    }
    // A removed field that is hidden, or a new column, is absorbed by rewriting the successor.
    // This step's definition is then saved.
    ModificaStoQuerySucc(storico, s);
    storico.Salva(chiave, righe);
    return true;
}

void TFunzQuerForm::ModificaStoQuerySucc(StoricoQuery &storico, int successore) {
    // Rebuilds the successor's rows around the new answer and numbers them again from 1. The
    // leading chain row (the back-link) comes first, then one field row per answer column in
    // answer order. Each keeps the show value and condition of the successor's field row of the
    // same name (case ignored). New columns get show 0 and no condition, and fields the answer
    // lacks are dropped.
    const ChiaveQuery chiave = ChiaveSuccessiva(successore);
    const Definizione seguente = storico.Righe(chiave);
    Definizione nuove;
    auto aggiungi = [&](std::string nome, int mostra, std::string condizione) {
        nuove.push_back({nuove.empty() ? 1 : nuove.back().numero + 1, std::move(nome), mostra, std::move(condizione)});
    };
    if (!seguente.empty() && seguente.front().tipo(TipoRiga::Catena)) nuove.push_back(seguente.front());
    for (int c = 0; c < m_risposta.numeroColonne(); ++c) {
        const std::string &nome = m_risposta.nomeColonna(c);
        auto r = std::find_if(seguente.begin(), seguente.end(), [&](const RigaDefinizione &x) {
            return x.campo() && equalsIgnoringCase(x.nome, nome);
        });
        if (r == seguente.end()) aggiungi(nome, 0, "");
        else aggiungi(nome, r->mostra, r->condizione);
    }
    // joined tables (from the first header on) come along, without chain and lock rows, which follow
    size_t primaTabella = seguente.size();
    for (size_t i = 0; i < seguente.size(); ++i)
        if (seguente[i].tipo(TipoRiga::TabellaAggiunta)) {
            primaTabella = i;
            break;
        }
    // Rows from the first joined-table header on are copied, except chain and lock rows.
    for (size_t i = primaTabella; i < seguente.size(); ++i)
        if (!seguente[i].tipo(TipoRiga::Catena) && !seguente[i].tipo(TipoRiga::Blocco))
            aggiungi(seguente[i].nome, seguente[i].mostra, seguente[i].condizione);
    // what follows the last field row (the lock, the chain row to the next step), each row once: rows
    // already brought along with the joined tables are not written twice
    size_t ultimoCampo = 0;
    for (size_t i = 0; i < seguente.size(); ++i)
        if (seguente[i].tipo(TipoRiga::CampoNascosto) || seguente[i].tipo(TipoRiga::CampoMostrato)) ultimoCampo = i;
    // Rows after the last field row are copied unless the joined-table pass already took them.
    // That leaves chain and lock rows, plus any rows between the last field and the first header.
    for (size_t i = ultimoCampo + 1; i < seguente.size(); ++i) {
        const bool giaCopiata = i >= primaTabella && !seguente[i].tipo(TipoRiga::Catena) && !seguente[i].tipo(TipoRiga::Blocco);
        if (!giaCopiata) aggiungi(seguente[i].nome, seguente[i].mostra, seguente[i].condizione);
    }
    storico.Salva(chiave, nuove);
}

// ---- the window's part ---------------------------------------------------------------------------

void TAraQueryForm::CaricaDefinizione(const ChiaveQuery &chiave) {
    // Loads the stored rows for the key into the work table and sets the step's state from them,
    // then refreshes the definition and the chain legends.
    m_stato = m_storico->Carica(chiave, *m_intTmp);
    RileggiDefinizione();
    AggiornaLegendeCatena();
}

void TAraQueryForm::CopiaRispostaSuccessiva() {
    // The answer at level L goes into RSUCCLL.DB, which is the source of the step at level L + 1.
    m_motore->CopiaRisposta(joinPath(m_ambiente.tabTempDir, TFunzQuerForm::kCartellaRispSucc), NomeRSucc(m_livello));
}

bool TAraQueryForm::PassaAQuerySuccessiva() {
    // Chains exist only in history archive mode.
    if (!m_modoStorico || !m_storico) {
        ui::showWarning(kSoloArchivioStorico);
        return false;
    }
    // When starting from level 0, any RSUCC01-RSUCC30 files left from an earlier chain are
    // deleted, so none is read as a source.
    if (m_livello == 0) {
        const std::string cartella = joinPath(m_ambiente.tabTempDir, TFunzQuerForm::kCartellaRispSucc);
        makeDirectories(cartella);
        for (int l = 1; l <= 30; ++l) {
            Table t(cartella, NomeRSucc(l));
            if (t.exists()) t.deleteTable();
        }
    }
    // Pending edits are committed first, so the rows read below include them.
    CommitModifica();
    const Definizione righe = LeggiDefinizione(*m_intTmp);
    if (const RigaDefinizione *riga = RigaSuccessiva(righe)) {
        const std::optional<long long> s = LeggiNumeroCatena(riga->condizione);
        if (!s) {
            ui::showError("Attenzione: numero della query successiva non valido (" + riga->condizione + ")");
            return false;
        }
        // For an existing successor, this step runs first and the successor is validated against
        // its answer. The step then runs again, and only after that is the answer copied and the
        // window moved to the successor's key.
        if (!Esegui(false)) return false;
        int successore = 0;
        if (!m_motore->ValidazioneNuovaRisposta(*m_storico, ChiaveCorrente(), &successore)) {
            RileggiDefinizione();
            return false;
        }
        // the definition may have been saved or the successor rewritten: run what is stored now
        if (!Esegui(false)) return false;
        CopiaRispostaSuccessiva();
        m_numeroCatena = static_cast<int>(*s);
        ++m_livello;
        CaricaDefinizione(ChiaveSuccessiva(m_numeroCatena));
    } else {
        // the step runs before anything is written, so a step that fails leaves no chain row behind
        if (!Esegui(false)) return false;
        // A new successor gets a fresh chain number. This step gains a final chain row pointing to
        // it and is saved.
        const int nuovo = m_storico->NumeroQuerySuccessiva();
        Definizione corrente = righe;
        corrente.push_back({corrente.empty() ? 1 : corrente.back().numero + 1, kQuerySuccessiva,
                            static_cast<int>(TipoRiga::Catena), TestoNumeroCatena(nuovo)});
        ScriviDefinizione(*m_intTmp, corrente);
        m_storico->Salva(ChiaveCorrente(), corrente);
        CopiaRispostaSuccessiva();
        // The back-link is the current chain number, or the window's codice2 at level 0. The
        // successor starts with a "QUERY PRECEDENTE" row holding it, followed by each answer
        // column as a shown field, numbered from 2.
        const long long precedente = m_livello > 0 ? m_numeroCatena : static_cast<long long>(m_chiave.codice2);
        Definizione passo{{1, kQueryPrecedente, static_cast<int>(TipoRiga::Catena), TestoNumeroCatena(precedente)}};
        const RispostaQuery &risposta = m_motore->TabRispTmp();
        for (int c = 0; c < risposta.numeroColonne(); ++c)
            passo.push_back({c + 2, risposta.nomeColonna(c), static_cast<int>(TipoRiga::CampoMostrato), ""});
        ++m_livello;
        m_numeroCatena = nuovo;
        m_storico->Salva(ChiaveSuccessiva(nuovo), passo);
        CaricaDefinizione(ChiaveSuccessiva(nuovo));
    }
    m_motore->livello = m_livello;
    ButtonRitornaQueryClick();
    return true;
}

bool TAraQueryForm::PassaAQueryPrecedente(bool chiedi) {
    if (!m_modoStorico || !m_storico) {
        ui::showWarning(kSoloArchivioStorico);
        return false;
    }
    CommitModifica();
    const Definizione righe = LeggiDefinizione(*m_intTmp);
    // When chiedi is set and the step's definition differs from the stored one, the user may save
    // it before leaving.
    if (chiedi && m_storico->Confronta(ChiaveSuccessiva(m_numeroCatena), righe) && Domanda(kAggiornareStorico))
        m_storico->Salva(ChiaveSuccessiva(m_numeroCatena), righe);
    // The first row must be the chain back-link with a readable number; otherwise nothing moves.
    if (righe.empty() || !righe.front().tipo(TipoRiga::Catena)) return false;
    const std::optional<long long> p = LeggiNumeroCatena(righe.front().condizione);
    if (!p) return false;
    --m_livello;
    m_numeroCatena = static_cast<int>(*p);
    // Back at level 0 the key is the window's own (codice1, back-link number); above level 0 it is
    // the successor key of that number. For example, a level-1 step with back-link 57 returns to
    // (codice1, 57).
    CaricaDefinizione(m_livello == 0 ? ChiaveQuery{m_chiave.codice1, static_cast<double>(*p)} : ChiaveSuccessiva(m_numeroCatena));
    m_motore->livello = m_livello;
    ButtonRitornaQueryClick();
    return true;
}

bool TAraQueryForm::EliminaUltimaQuerySuccessiva() {
    CommitModifica();
    const Definizione righe = LeggiDefinizione(*m_intTmp);
    // Only the last step of a chain can be removed, since a step ending in a chain row still has a
    // successor.
    if (!righe.empty() && righe.back().tipo(TipoRiga::Catena)) {
        ui::showWarning(kSoloUltimaSuccessiva);
        return false;
    }
    const std::optional<long long> p =
        !righe.empty() && righe.front().tipo(TipoRiga::Catena) ? LeggiNumeroCatena(righe.front().condizione) : std::nullopt;
    if (!p || m_livello == 0) return false;
    // The stored step is deleted before the window moves back to its predecessor.
    m_storico->Elimina(ChiaveSuccessiva(m_numeroCatena), true);
    --m_livello;
    m_numeroCatena = static_cast<int>(*p);
    const ChiaveQuery chiave = m_livello == 0 ? ChiaveQuery{m_chiave.codice1, static_cast<double>(*p)} : ChiaveSuccessiva(m_numeroCatena);
    m_stato = m_storico->Carica(chiave, *m_intTmp);
    Definizione precedente = LeggiDefinizione(*m_intTmp);
    // The predecessor's trailing chain row pointed to the deleted step, so it is dropped from both
    // the work table and the stored definition.
    if (!precedente.empty() && precedente.back().tipo(TipoRiga::Catena)) {
        precedente.pop_back();
        ScriviDefinizione(*m_intTmp, precedente);
    }
    m_stato = StatoDaRighe(precedente);
    m_storico->Salva(chiave, precedente);
    m_motore->livello = m_livello;
    RileggiDefinizione();
    AggiornaLegendeCatena();
    ButtonRitornaQueryClick();
    return true;
}

void TAraQueryForm::TastoPrecedente() {
    if (inRisposta()) return;
    // Nothing happens while inRisposta() is true. Going back needs a chained step above level 0
    // and a visible F11 legend; otherwise the key closes the window.
    if (m_stato.concatenata && m_livello > 0 && m_labelF11->isVisibleTo(this)) PassaAQueryPrecedente(true);
    else ButtonChiudiClick();
}

void TAraQueryForm::TastoSuccessiva() {
    if (inRisposta()) return;
    // With a successor row and a visible F12 legend the key moves on; otherwise it runs the query.
    if (RigaSuccessiva(LeggiDefinizione(*m_intTmp)) && m_labelF12->isVisibleTo(this)) PassaAQuerySuccessiva();
    else ButtonEseguiClick();
}

// The close flow's check of a changed step that has a successor: run it and validate the new answer.
bool TAraQueryForm::ValidaSuccessiva() {
    if (!Esegui(false)) return false;
    const bool esito = m_motore->ValidazioneNuovaRisposta(*m_storico, ChiaveCorrente(), nullptr);
    // The definition is re-read because validation may have restored the stored one.
    RileggiDefinizione();
    return esito;
}

} // namespace bpx::query
