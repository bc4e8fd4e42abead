// The print procedure on the report engine, step by step in the product's order. A table line that
// does not fit even on a fresh page, or a table end that keeps asking for pages, is an error rather
// than an endless loop.
#include "agents/ProceduraStampa.h"

#include "common/Errors.h"
#include "platform/report/ReportJob.h"
#include "platform/tables/Table.h"

#include <cmath>

namespace bpx {

namespace {

// The loop below prints the line, starts a new page on kRepeatData and retries; the third repeat
// throws.
constexpr int kTentativiRiga = 3;       // a line is tried on the current page, then on a new one
constexpr int kPagineChiusura = 1000;   // pages the end of a table may ask for

// Text, and any type the switch does not return for, maps to the engine's text type.
report::FieldType tipoMotore(TipoDefinizione tipo) {
    switch (tipo) {
    case TipoDefinizione::Numerico: return report::FieldType::Numeric;
    case TipoDefinizione::Booleano: return report::FieldType::Boolean;
    case TipoDefinizione::Testo: break;
    }
    return report::FieldType::Text;
}

void definisciVariabili(report::ReportJob &job, const LavoroStampa &lavoro) {
    job.defineVariableStart();
    for (const Definizione &d : lavoro.variabili()) job.defineVariable(d.nome, d.valore, tipoMotore(d.tipo));
}

void definisciCampi(report::ReportJob &job, const LavoroStampa &lavoro) {
    job.defineFieldStart();
    if (!lavoro.campi) return;
    for (const Definizione &d : lavoro.campi()) job.defineField(d.nome, d.valore, tipoMotore(d.tipo));
}

void azzeraSomme(report::ReportJob &job, const LavoroStampa &lavoro) {
    if (!lavoro.azzeraSomme) return;
    // to_string gives "1".."7", so the names become "@Sum01".."@Sum07", each reset to "0".
    for (int n = 1; n <= 7; ++n) job.defineSumVariable("@Sum0" + std::to_string(n), "0");
}

void stampaRigaTabella(report::ReportJob &job) {
    for (int tentativo = 0; tentativo < kTentativiRiga; ++tentativo) {
        // kRepeatData means the line did not fit; print() closes the page, then the same fields
        // are tried again.
        if (job.printFields() != report::kRepeatData) return;
        job.print();
    }
    throw Error("Una riga della tabella non entra in una pagina del modulo di stampa");
}

bool tabellaConDati(const LavoroStampa &lavoro) {
    return lavoro.tabella && lavoro.tabella->isOpen() && !lavoro.tabella->isEmpty();
}

} // namespace

bool EseguiStampa(const LavoroStampa &lavoro) {
    // The precondition is an open, non-empty table; it is not checked here.
    tables::Table &t = *lavoro.tabella;
    report::ReportJob job(lavoro.orologio, report::JobSettings{});
    // With no field callback each row becomes a letter of its own with no table lines.
    const bool soloLettere = !lavoro.campi;

    // The definitions must come from the first row.
    t.first();
    definisciVariabili(job, lavoro);
    definisciCampi(job, lavoro);
    if (lavoro.azzeraSomme) {
        // Bound and switched on as the designer has them, and off again: printing defines by itself.
        job.setDefineVariablesHandler([&] { definisciVariabili(job, lavoro); });
        job.setDefineFieldsHandler([&] { definisciCampi(job, lavoro); });
        // Turning the events on and then off at once binds the handlers in the engine without
        // leaving them active during printing.
        job.setDefinitionEventsEnabled(true);
        job.setDefinitionEventsEnabled(false);
    }

    if (job.printWithBoxStart(report::ProjectType::List, lavoro.progetto, report::Destination::Preview,
                              report::BoxType::WithCancel, lavoro.finestra, "Stampa in corso...") != report::kOk)
        throw Error(job.lastError());
    job.printSetOption(report::PrintOption::Copies, report::kHideCopies);
    // Cancelling the options returns false; the job is closed when it goes out of scope.
    if (job.printOptionsDialog(lavoro.finestra, "Configurazione parametri di stampa") == report::kUserAborted)
        return false;

    std::string fornitore;
    if (!soloLettere) {
        // For statements the first page is printed from the first row's variables, and the first
        // row's key is remembered so the loop does not open a second letter for the same supplier.
        t.first();
        definisciVariabili(job, lavoro);
        job.print();
        azzeraSomme(job, lavoro);
        fornitore = lavoro.chiave();
    }
    const long long righe = t.recordCount();
    bool interrotta = false;
    long long n = 1;
    for (t.first(); !t.eof() && !interrotta; t.next(), ++n) {
        // Progress is the row number over the count, rounded: row 3 of 8 gives 37.5, shown as 38.
        const int percento = static_cast<int>(std::lround(static_cast<double>(n) / static_cast<double>(righe) * 100));
        if (job.printSetBoxText("Preparazione alla stampa in corso...", percento) == report::kUserAborted) {
            interrotta = true;
            break;
        }
        if (soloLettere) {
            // One page per row that has something to say.
            if (lavoro.stampaRiga && !lavoro.stampaRiga()) continue;
            definisciVariabili(job, lavoro);
            job.print();
            continue;
        }
        definisciVariabili(job, lavoro);
        const std::string chiave = lavoro.chiave();
        // A new supplier prints the page with the new variables and fields, then resets the sums
        // so they count that supplier alone.
        if (chiave != fornitore) {
            fornitore = chiave;
            definisciVariabili(job, lavoro);
            definisciCampi(job, lavoro);
            job.print();
            azzeraSomme(job, lavoro);
        }
        definisciCampi(job, lavoro);
        stampaRigaTabella(job);
    }

    if (!soloLettere) {
        int pagine = 0;
        // The table's end may take several pages; past kPagineChiusura it is treated as endless
        // and throws.
        while (job.printFieldsEnd() == report::kRepeatData)
            if (++pagine > kPagineChiusura) throw Error("La chiusura della tabella non trova fine nel modulo di stampa");
    }
    job.printEnd();
    // After a cancel in the progress box the job is ended and its preview files deleted without
    // being shown, and false is returned.
    if (interrotta) {
        job.previewDeleteFiles(lavoro.progetto, "");
        return false;
    }
    job.previewDisplay(lavoro.progetto, "", lavoro.finestra);
    job.previewDeleteFiles(lavoro.progetto, "");
    return true;
}

void ApriDesigner(const LavoroStampa &lavoro) {
    report::ReportJob job(lavoro.orologio, report::JobSettings{});
    // Decides once whether the handlers define anything, so an empty or closed table gives the
    // designer no values.
    const bool conDati = tabellaConDati(lavoro);
    auto variabili = [&] {
        if (conDati) definisciVariabili(job, lavoro);
    };
    auto campi = [&] {
        if (conDati) definisciCampi(job, lavoro);
    };
    job.setDefineVariablesHandler(variabili);
    job.setDefineFieldsHandler(campi);
    job.setDefinitionEventsEnabled(true);
    // The designer reads the first row's values.
    if (conDati) lavoro.tabella->first();
    const int esito = job.design(report::ProjectType::List, lavoro.finestra, "Design Lists", lavoro.progetto);
    job.setDefinitionEventsEnabled(false);
    if (conDati) lavoro.tabella->first();
    // Once the designer closes, the definitions are made once more from the first row; an error is
    // raised only after that.
    variabili();
    campi();
    if (esito != report::kOk) throw Error(job.lastError());
}

} // namespace bpx
