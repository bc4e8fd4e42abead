// The query window's way into its dialogs: the advanced-operations menu and what its commands open,
// the joined tables, the condition dialogs of F6, F7 and F8, the sum and the sort and totals of the
// answer. Each dialog does its work on the definition table or the answer; the window then reads them
// again.
#include "query/AraQueryForm.h"

#include "common/ItalianFormat.h"
#include "platform/ui/Dialogs.h"
#include "query/AffiancQForm.h"
#include "query/AggiungiForm.h"
#include "query/BloccaQForm.h"
#include "query/CampiVisForm.h"
#include "query/ElabAvanForm.h"
#include "query/EliminaForm.h"
#include "query/FormuleForm.h"
#include "query/OrdETotForm.h"
#include "query/RaggMesiForm.h"
#include "query/RangeForm.h"
#include "query/SommaForm.h"

#include <algorithm>

namespace bpx::query {

using tables::FieldType;

void TAraQueryForm::ButtonElabAvanzateClick() {
    // Any edit still open in the definition grid is committed first, as the add and delete buttons
    // also do, before the menu and the command it picks work on INTTMP.DB.
    CommitModifica();
    StatoElabAvan stato;
    stato.bloccata = m_stato.bloccata;
    stato.affiancata = m_stato.affiancata;
    stato.concatenata = m_stato.concatenata;
    stato.livello = m_livello;
    TElabAvanForm menu(this, m_ambiente.ditta, stato);
    menu.exec();
    // An empty command means the menu closed with nothing chosen, and nothing runs.
    if (!menu.comando().empty()) EseguiComando(menu.comando());
}

void TAraQueryForm::EseguiComando(const std::string &comando) {
    // The three chain commands move between or delete successive queries through the store, so
    // they are refused with a warning outside store mode or when no store object exists.
    const bool catena = comando == TElabAvanForm::kPassaPrecedente || comando == TElabAvanForm::kPassaSuccessiva ||
                        comando == TElabAvanForm::kEliminaSuccessiva;
    if (catena && !(m_modoStorico && m_storico)) {
        ui::showWarning(kSoloArchivioStorico);
        return;
    }
    // Any exception from a dialog or a chain step is shown as an error, and the definition is then
    // read again so the grid matches whatever INTTMP.DB now holds.
    try {
        if (comando == TElabAvanForm::kCampiVisibili) {
            TCampiVisForm campi(this, m_ambiente, m_tabella, *m_intTmp);
            // The grid is read again only when the dialog returns 1.
            if (campi.exec() == 1) RileggiDefinizione();
        } else if (comando == TElabAvanForm::kBloccaQuery) {
            TBloccaQForm blocco(this, m_stato.bloccata, m_ambiente.ditta, *m_intTmp);
            blocco.exec();
            // After the lock dialog the definition is always read again, whatever its result, and
            // the grid moves to its last row.
            RileggiDefinizione();
            VaiUltimaRiga();
        } else if (comando == TElabAvanForm::kQueryAffiancata) {
            TAffiancQForm affianca(this, m_ambiente, m_motore->SorgenteCorrente(), *m_intTmp, m_stato.affiancata);
            affianca.setCollegamento(m_motore.get(), m_chiave.codice2);
            if (affianca.exec() == 1) RileggiDefinizione();
        } else if (comando == TElabAvanForm::kTogliQueryAffiancata) {
            if (ui::messageBox(kEliminoAffiancata, ui::BoxKind::Confirmation, ui::Buttons::OkCancel) == ui::Answer::Ok) {
                // The call's result becomes the new joined flag of the loaded state.
                m_stato.affiancata = EliminaUltimaQueryAffiancata(*m_intTmp);
                RileggiDefinizione();
            }
        } else if (comando == TElabAvanForm::kPassaPrecedente) {
            // Passes true for its chiedi parameter.
            PassaAQueryPrecedente(true);
        } else if (comando == TElabAvanForm::kPassaSuccessiva) {
            PassaAQuerySuccessiva();
        } else if (comando == TElabAvanForm::kEliminaSuccessiva) {
            if (ui::messageBox(kEliminoSuccessiva, ui::BoxKind::Confirmation, ui::Buttons::OkCancel) == ui::Answer::Ok)
                EliminaUltimaQuerySuccessiva();
        }
    } catch (const std::exception &e) {
        ui::showError(e.what());
        RileggiDefinizione();
    }
}

void TAraQueryForm::ButtonAggiungiClick() {
    CommitModifica();
    // A locked query accepts no additions.
    if (m_stato.bloccata) {
        ui::showWarning(kBloccata);
        return;
    }
    TAggiungiForm aggiungi(this, m_ambiente, m_tabella, *m_intTmp);
    if (aggiungi.exec() == 1) RileggiDefinizione();
}

void TAraQueryForm::ButtonEliminaClick() {
    CommitModifica();
    if (m_stato.bloccata) {
        ui::showWarning(kBloccata);
        return;
    }
    TEliminaForm elimina(this, m_ambiente.ditta, *m_intTmp);
    // Cancelling, or confirming with no table chosen, leaves everything untouched; the grid is
    // read again only when the deletion reports success.
    if (elimina.exec() != 1 || elimina.scelta().empty()) return;
    if (EliminaTabellaCollegata(*m_intTmp, elimina.scelta())) RileggiDefinizione();
}

// ---- condition dialogs ---------------------------------------------------------------------------

void TAraQueryForm::TastoRange(int r) {
    // r must index m_righe, since nothing here checks it; the row is copied.
    const RigaDefinizione riga = m_righe[static_cast<size_t>(r)];
    const std::optional<FieldType> tipo = TipoCampoRiga(riga);
    // When the field's type is unknown, the row counts as neither date nor number, so its bounds
    // are quoted as text.
    const bool data = tipo && (*tipo == FieldType::Date || *tipo == FieldType::DateTime);
    const bool numerico = tipo && TipoNumerico(*tipo);
    TRangeForm range(this, m_ambiente.ditta, data);
    if (range.exec() != 1) return;
    std::string da = range.da(), a = range.a();
    // With both bounds empty, the row's condition stays as it was.
    if (da.empty() && a.empty()) return;
    // bounds go into the SQL as values: numbers in the SQL's own form, texts with their quotes doubled
    for (std::string *v : {&da, &a}) {
        if (v->empty()) continue;
        if (numerico) {
            // One bad bound aborts the whole range: if "da" reads as a number but "a" does not,
            // the warning shows and no condition is written.
            const NumberText n = readNumberText(*v);
            if (!n.ok) {
                ui::showWarning("Attenzione: valore numerico non valido!");
                return;
            }
            *v = n.decimal;
        } else {
            *v = TestoSql(*v);
        }
    }
    // A single empty bound reaches TestoRange as an empty string.
    ModificaCondizione(r, TestoRange(riga.nome, da, a, numerico));
}

void TAraQueryForm::TastoFormula(int r) {
    std::vector<std::string> campi;
    // Only field rows, hidden or shown, are offered to the formula dialog; the current row's name
    // goes in as the field.
    for (const RigaDefinizione &x : m_righe)
        if (x.tipo(TipoRiga::CampoNascosto) || x.tipo(TipoRiga::CampoMostrato)) campi.push_back(x.nome);
    TFormuleForm formule(this, m_ambiente.ditta, campi, m_righe[static_cast<size_t>(r)].nome);
    if (formule.exec() == 1) ModificaCondizione(r, formule.testo());
}

void TAraQueryForm::TastoEstrazione(int r) {
    std::vector<std::string> campi;
    for (const RigaDefinizione &x : m_righe) {
        if (!(x.tipo(TipoRiga::CampoNascosto) || x.tipo(TipoRiga::CampoMostrato))) continue;
        const std::optional<FieldType> tipo = TipoCampoRiga(x);
        // The extraction dialog is offered only date and date-time fields; with none, it gets an
        // empty list.
        if (tipo && (*tipo == FieldType::Date || *tipo == FieldType::DateTime)) campi.push_back(x.nome);
    }
    TRaggMesiForm estrazione(this, m_ambiente.ditta, campi);
    if (estrazione.exec() == 1) ModificaCondizione(r, estrazione.testo());
}

// ---- the answer's sum, sort and totals -----------------------------------------------------------

void TAraQueryForm::ButtonSommaClick() {
    // The sum dialog only reads the engine's answer, so nothing is reloaded afterwards.
    TSommaForm somma(this, m_ambiente.ditta, m_motore->TabRispTmp());
    somma.exec();
}

void TAraQueryForm::ButtonOrdTotClick() {
    RispostaQuery &risposta = m_motore->TabRispTmp();
    // the look goes through ASPRTMP.DB: the re-sorted answer comes back with it
    m_aspRTmp->first();
    while (!m_aspRTmp->isEmpty()) m_aspRTmp->deleteRecord();
    // Each answer column becomes one record carrying its index, name, width, visibility, position
    // and grouping.
    for (int c = 0; c < risposta.numeroColonne(); ++c) {
        const VistaColonna &v = risposta.viste()[static_cast<size_t>(c)];
        m_aspRTmp->append();
        m_aspRTmp->fieldByName("NCampo").setInteger(c);
        m_aspRTmp->fieldByName("NomeCampo").setString(risposta.nomeColonna(c));
        m_aspRTmp->fieldByName("Dim").setInteger(v.dim);
        m_aspRTmp->fieldByName("Vis").setInteger(v.visibile ? 1 : 0);
        m_aspRTmp->fieldByName("Pos").setInteger(v.pos);
        // Columns from 256 on are written with grouping 0 and never index raggruppa.
        m_aspRTmp->fieldByName("Raggruppa").setInteger(c < 256 ? m_motore->raggruppa()[static_cast<size_t>(c)] : 0);
        m_aspRTmp->post();
    }
    TOrdETotForm ordina(this, m_ambiente.ditta, risposta, m_motore->raggruppa());
    if (ordina.exec() == 1) {
        try {
            // The sort is applied only when the dialog returns 1; if it fails, the error is shown,
            // but the look is still read back and the answer reloaded.
            m_motore->ApplicaOrdinamento();
        } catch (const std::exception &e) {
            ui::showError(e.what());
        }
    }
    for (m_aspRTmp->first(); !m_aspRTmp->eof(); m_aspRTmp->next()) {
        // Records are matched to columns by name, not by NCampo, and names the answer no longer
        // has are skipped.
        const int c = risposta.colonna(m_aspRTmp->fieldByName("NomeCampo").asString());
        if (c < 0) continue;
        VistaColonna &v = risposta.viste()[static_cast<size_t>(c)];
        v.dim = static_cast<int>(m_aspRTmp->fieldByName("Dim").asInteger());
        v.visibile = m_aspRTmp->fieldByName("Vis").asInteger() == 1;
        v.pos = static_cast<int>(m_aspRTmp->fieldByName("Pos").asInteger());
        const std::string &nome = risposta.nomeColonna(c);
        // A name longer than the width is cut to fit: "IMPORTO" with Dim 4 gets the label "IMPO",
        // and a zero or negative width gives an empty label; names that fit keep their label.
        if (static_cast<int>(nome.size()) > v.dim) v.etichetta = nome.substr(0, static_cast<size_t>(std::max(v.dim, 0)));
    }
    // The answer is reloaded so the grid shows the new order and look.
    RicaricaRisposta();
}

} // namespace bpx::query
