// The print runs of the query window on the report engine, in the order the product's procedures call
// the engine. A table line that does not fit even on a fresh page ends the run with a message rather
// than looping.
#include "query/StampaRisposta.h"

#include "common/Clock.h"
#include "common/Cp1252.h"
#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "platform/report/ReportJob.h"
#include "platform/ui/Dialogs.h"
#include "query/GenTabStForm.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace bpx::query {

using tables::FieldType;
using tables::Value;

namespace {

// The number of times a line is tried again on a fresh page before the run gives up.
constexpr int kTentativi = 3;

// The types whose values are added into totals; other columns are never totalled, even when
// marked.
bool Numerica(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Float || t == FieldType::Currency;
}

// A column prints as wide as its width or its label, whichever is longer.
int Larghezza(const ColonnaStampa &c) {
    return std::max(c.dim, static_cast<int>(QString::fromStdString(c.etichetta).size()));
}

// "|" and each cell padded to its width and "|", never beyond 137 characters.
class Riga {
public:
    void cella(const QString &testo, int larghezza, bool destra = false) {
        if (m_piena) return;
        // posto holds back one character for the closing "|". With the row at kLarghezzaRiga - 7
        // characters, posto is 6, so a width-10 cell keeps 6 characters and the row ends exactly
        // at kLarghezzaRiga. Once no room is left, every later cell is dropped.
        const int posto = TGenTabStForm::kLarghezzaRiga - static_cast<int>(m_testo.size()) - 1;
        if (posto <= 0) {
            m_piena = true;
            return;
        }
        // The text is cut to the width before padding, and it is right-aligned when destra is set.
        QString t = testo.left(larghezza);
        t = destra ? t.rightJustified(larghezza, ' ') : t.leftJustified(larghezza, ' ');
        m_testo += t.left(posto) + "|";
    }
    std::string testo() const { return m_testo.toStdString(); }

private:
    QString m_testo = "|";
    bool m_piena = false;
};

QString Raggruppato(double valore, int gruppo) { return QString::fromStdString(TestoRaggruppato(valore, gruppo)); }

// Maps answer types to the engine's; Bcd, Memo and the rest go as text.
report::FieldType TipoMotore(FieldType t) {
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency: return report::FieldType::Numeric;
    case FieldType::Boolean: return report::FieldType::Boolean;
    case FieldType::Date: return report::FieldType::Date;
    default: return report::FieldType::Text;
    }
}

// Dates go to the engine as their day number, and an empty or missing date as empty text. A
// boolean is "True" only for a non-zero number. Everything else takes its display text.
std::string ValoreMotore(const Value &v, FieldType t) {
    if (t == FieldType::Date) {
        auto d = std::get_if<Date>(&v);
        return d && !d->isEmpty() ? std::to_string(d->dayNumber()) : std::string();
    }
    if (t == FieldType::Boolean) return NumeroValore(v) != 0 ? "True" : "False";
    return TestoValore(v, t);
}

// The fields and variables of the advanced run, with its running totals.
class DefinizioniAvanzate {
public:
    // Keeps one running total per column, all zero at the start; m_conTotali is fixed from the
    // source for the whole run.
    DefinizioniAvanzate(report::ReportJob &job, const SorgenteStampa &s, const OpzioniStampa &o)
        : m_job(job), m_s(s), m_o(o), m_totali(s.colonne.size(), 0.0), m_conTotali(s.ConTotali()) {}

    void Variabili() {
        m_job.defineVariableStart();
        m_job.defineVariable("NumeraPagine", m_o.numeraPagine ? "Si" : "No");
        m_job.defineVariable("Titolo", m_o.titolo);
        m_job.defineVariable("Note", m_o.note);
    }
    // riga: the record, or -1 for the totals line after the last one.
    void Campi(int riga, bool somma) {
        m_job.defineFieldStart();
        for (size_t c = 0; c < m_s.colonne.size(); ++c) {
            const ColonnaStampa &col = m_s.colonne[c];
            // The totals line (-1) defines every column with an empty value.
            const Value v = riga >= 0 ? m_s.righe[static_cast<size_t>(riga)][c] : Value();
            // Only calls with somma add into the totals, so defining the first record before the
            // run starts, or defining a totals line, counts nothing twice.
            if (somma && riga >= 0 && col.totale && Numerica(col.tipo)) m_totali[c] += NumeroValore(v);
            m_job.defineField(col.nome, ValoreMotore(v, col.tipo), TipoMotore(col.tipo));
        }
        // the detail line of the layout prints on "DETTAGLI": defined with or without totals
        m_job.defineField("TipoRiga", riga >= 0 ? "DETTAGLI" : "TOTALI");
        // Totale.<name> fields exist only when some visible column is totalled, and they carry the
        // totals reached so far.
        if (!m_conTotali) return;
        for (size_t c = 0; c < m_s.colonne.size(); ++c) {
            const ColonnaStampa &col = m_s.colonne[c];
            if (col.totale && Numerica(col.tipo))
                m_job.defineField("Totale." + col.nome, formatFloat(m_totali[c]), report::FieldType::Numeric);
        }
    }
    bool conTotali() const { return m_conTotali; }

private:
    report::ReportJob &m_job;
    const SorgenteStampa &m_s;
    const OpzioniStampa &m_o;
    std::vector<double> m_totali;
    bool m_conTotali;
};

// Starts the preview run with a cancel box. Any outcome other than success shows a warning,
// telling a missing file apart from an unusable one, and returns false.
bool Avvio(report::ReportJob &job, const std::string &progetto, QWidget *parent) {
    const int esito = job.printWithBoxStart(report::ProjectType::List, progetto, report::Destination::Preview,
                                            report::BoxType::WithCancel, parent, "Stampa in corso...");
    if (esito == report::kOk) return true;
    if (esito == report::kFileNotFound)
        ui::showWarning("Attenzione: file " + progetto + " non trovato, impossibile continuare");
    else
        ui::showWarning("Attenzione: il file " + progetto + " non è un report valido per questa query");
    return false;
}

template <class Definisci>
void StampaCampi(report::ReportJob &job, Definisci &&ripeti) {
    // When printFields reports kRepeatData, the line did not fit. The variables are defined again,
    // print() moves to a new page, and the same line is tried again, up to kTentativi times before
    // the run throws.
    for (int t = 0; t < kTentativi; ++t) {
        if (job.printFields() != report::kRepeatData) return;
        ripeti();
        job.print();
    }
    throw Error("Una riga della stampa non entra in una pagina del report");
}

void Chiusura(report::ReportJob &job, const std::string &progetto, QWidget *parent) {
    // Closing the field list can also ask for more pages; each one is printed, and past 1000
    // repeats the run throws.
    for (int t = 0; job.printFieldsEnd() == report::kRepeatData; ++t) {
        if (t > 1000) throw Error("La chiusura della stampa chiede pagine senza fine");
        job.print();
    }
    job.printEnd();
    // The preview files are deleted after display, whether or not the display succeeded.
    if (job.previewDisplay(progetto, "", parent) != report::kOk) ui::showError(job.lastError());
    job.previewDeleteFiles(progetto, "");
}

report::JobSettings Impostazioni() {
    report::JobSettings j;
    j.buttons3D = false;
    j.bitmapButtons = true;
    j.dialogStyle = "Office97";
    j.multipleTableLines = true;
    return j;
}

// Gives an integer percentage: Percento(5, 20) is 25. With no rows it reports 100 instead of
// dividing by zero.
int Percento(int fatti, int totale) { return totale > 0 ? fatti * 100 / totale : 100; }

} // namespace

std::vector<int> SorgenteStampa::Visibili() const {
    std::vector<int> v;
    for (size_t c = 0; c < colonne.size(); ++c)
        if (colonne[c].visibile) v.push_back(static_cast<int>(c));
    return v;
}

// A card (scheda) never has totals; otherwise at least one visible column must be marked for them.
bool SorgenteStampa::ConTotali() const {
    if (scheda) return false;
    for (const ColonnaStampa &c : colonne)
        if (c.visibile && c.totale) return true;
    return false;
}

std::vector<ColonnaLST> SorgenteStampa::ColonneLST() const {
    std::vector<ColonnaLST> v;
    for (const ColonnaStampa &c : colonne) v.push_back({c.nome, c.tipo, c.dim, c.visibile, c.raggruppamento, c.totale});
    return v;
}

SorgenteStampa SorgenteDaRisposta(const TFunzQuerForm &motore) {
    // TabRispTmp is reached through a const_cast because that accessor is not const; the answer is
    // only read.
    const RispostaQuery &r = const_cast<TFunzQuerForm &>(motore).TabRispTmp();
    SorgenteStampa s;
    std::vector<int> ordine(static_cast<size_t>(r.numeroColonne()));
    for (int c = 0; c < r.numeroColonne(); ++c) ordine[static_cast<size_t>(c)] = c;
    // Columns are taken in grid order, stably by pos. Hidden ones stay in the source with visibile
    // false. Each row is reordered the same way, so its values line up with colonne.
    std::stable_sort(ordine.begin(), ordine.end(), [&](int a, int b) {
        return r.viste()[static_cast<size_t>(a)].pos < r.viste()[static_cast<size_t>(b)].pos;
    });
    for (int c : ordine) {
        const VistaColonna &v = r.viste()[static_cast<size_t>(c)];
        s.colonne.push_back({r.nomeColonna(c), r.etichetta(c), r.tipoColonna(c), v.dim, v.visibile,
                             motore.TipoRaggruppamento(c), motore.ControlloSuTotali(c)});
    }
    for (const auto &riga : r.righe()) {
        std::vector<Value> ordinata;
        for (int c : ordine) ordinata.push_back(riga[static_cast<size_t>(c)]);
        s.righe.push_back(std::move(ordinata));
    }
    return s;
}

SorgenteStampa SorgenteDaScheda(const std::vector<std::pair<std::string, std::string>> &righe, int larghezzaDato) {
    SorgenteStampa s;
    s.scheda = true;
    // Two text columns: names at width 27 and data at the caller's width, never totalled or
    // grouped.
    s.colonne = {{"NomeCampo", "NomeCampo", FieldType::String, 27, true, 0, false},
                 {"Dato", "Dato", FieldType::String, larghezzaDato, true, 0, false}};
    for (const auto &[nome, dato] : righe) s.righe.push_back({nome, dato});
    return s;
}

std::array<std::string, 5> IntestazioniTesto(const SorgenteStampa &s, const std::string &titolo, const std::string &note) {
    Riga colonne;
    for (int c : s.Visibili()) colonne.cella(QString::fromStdString(s.colonne[static_cast<size_t>(c)].nome), Larghezza(s.colonne[static_cast<size_t>(c)]));
    const std::string linea = colonne.testo();
    // The lines are the title, the notes, an empty line, the column names, and a dash rule as long
    // as that header.
    return {titolo, note, "", linea, std::string(QString::fromStdString(linea).size(), '-')};
}

void CostruisciTesto(TGenTabStForm &testo, const SorgenteStampa &s, bool memoEstesi) {
    const std::vector<int> visibili = s.Visibili();
    const bool conTotali = s.ConTotali();
    std::vector<double> totali(s.colonne.size(), 0.0);
    for (const auto &record : s.righe) {
        std::vector<std::vector<std::string>> memo(s.colonne.size());
        // A record takes as many lines as its longest wrapped memo, and one line when memos are
        // not extended.
        size_t linee = 1;
        for (int c : visibili) {
            const ColonnaStampa &col = s.colonne[static_cast<size_t>(c)];
            if (memoEstesi && col.tipo == FieldType::Memo) {
                // The wrap width is kept at least 1, so each wrapping step uses up characters.
                memo[static_cast<size_t>(c)] = AndareACapo(TestoValore(record[static_cast<size_t>(c)], col.tipo), std::max(Larghezza(col), 1));
                linee = std::max(linee, memo[static_cast<size_t>(c)].size());
            }
        }
        for (size_t l = 0; l < linee; ++l) {
            Riga riga;
            for (int c : visibili) {
                const ColonnaStampa &col = s.colonne[static_cast<size_t>(c)];
                const Value &v = record[static_cast<size_t>(c)];
                const int w = Larghezza(col);
                if (memoEstesi && col.tipo == FieldType::Memo) {
                    const auto &m = memo[static_cast<size_t>(c)];
                    riga.cella(l < m.size() ? QString::fromStdString(m[l]) : QString(), w);
                } else if (l > 0) {
                    riga.cella({}, w);
                } else if (TipoVirgolaMobile(col.tipo) && col.raggruppamento != 0) {
                    riga.cella(Raggruppato(NumeroValore(v), col.raggruppamento), w, true);
                } else {
                    QString t = QString::fromStdString(TestoValore(v, col.tipo)).left(w);
                    // Line breaks inside a value become blanks, so the cell stays on one line.
                    t.replace('\r', ' ').replace('\n', ' ');
                    riga.cella(t, w);
                }
                // Totals add only on the record's first line, so wrapped memo lines do not count a
                // value again.
                if (l == 0 && conTotali && col.totale && Numerica(col.tipo)) totali[static_cast<size_t>(c)] += NumeroValore(v);
            }
            testo.AggiungiRiga(riga.testo());
        }
    }
    if (conTotali) {
        const auto intestazioni = IntestazioniTesto(s, "", "");
        // The totals line follows a dash rule taken from the header, so both have the same length.
        testo.AggiungiRiga(intestazioni[4]);
        Riga riga;
        for (int c : visibili) {
            const ColonnaStampa &col = s.colonne[static_cast<size_t>(c)];
            const double t = totali[static_cast<size_t>(c)];
            // Grouped columns use TestoRaggruppato. The rest are formatted with "%.0n", including
            // columns not marked for totals, whose sum stays 0.
            if (TipoVirgolaMobile(col.tipo) && col.raggruppamento != 0) riga.cella(Raggruppato(t, col.raggruppamento), Larghezza(col), true);
            else riga.cella(QString::fromStdString(formatNumber(t, "%.0n")), Larghezza(col));
        }
        testo.AggiungiRiga(riga.testo());
    }
    // The last page is closed even when there were no records.
    testo.TerminaUltimaPagina();
}

bool StampaAvanzata(const Clock &orologio, const SorgenteStampa &s, const OpzioniStampa &o, const std::string &progetto,
                    QWidget *parent) {
    report::ReportJob job(orologio, Impostazioni());
    DefinizioniAvanzate d(job, s, o);
    d.Variabili();
    // Before the run starts, the fields are defined from the first record without adding into
    // totals, or as a totals line when there are no records.
    d.Campi(s.righe.empty() ? -1 : 0, false);
    if (!Avvio(job, progetto, parent)) return false;
    job.printSetOption(report::PrintOption::Copies, report::kHideCopies);
    // Cancelling the options dialog ends the run with false before any print().
    if (job.printOptionsDialog(parent, "Configurazione parametri di stampa") != report::kOk) return false;
    job.print();
    const int n = static_cast<int>(s.righe.size());
    for (int i = 0; i < n; ++i) {
        // Progress is the share of records done before this one, so it is 0 for the first.
        job.printSetBoxText("Preparazione alla stampa in corso...", Percento(i, n));
        d.Campi(i, true);
        StampaCampi(job, [&] { d.Variabili(); });
    }
    if (d.conTotali()) {
        d.Campi(-1, false);
        StampaCampi(job, [&] { d.Variabili(); });
    }
    Chiusura(job, progetto, parent);
    return true;
}

bool StampaSemplice(const Clock &orologio, TGenTabStForm &testo, const std::string &progetto, QWidget *parent) {
    report::ReportJob job(orologio, Impostazioni());
    // testate holds one record per page, and righe holds the lines with their page number, line
    // number and type. Each page's lines are reached by setting a range on the page number.
    tables::Table &testate = testo.testatt();
    tables::Table &righe = testo.righet();
    auto variabili = [&] {
        job.defineVariableStart();
        job.defineVariable("NumeroPagina", testate.fieldByName("NumeroPagina").asString(), report::FieldType::Numeric);
    };
    auto campi = [&] {
        job.defineFieldStart();
        for (const char *nome : {"NumeroPagina", "NumeroRiga", "TipoRiga"})
            job.defineField(nome, righe.fieldByName(nome).asString(), report::FieldType::Numeric);
        job.defineField("Descrizione", righe.fieldByName("Descrizione").asString());
    };
    testate.first();
    righe.first();
    variabili();
    campi();
    if (!Avvio(job, progetto, parent)) return false;
    job.printSetOption(report::PrintOption::Copies, report::kHideCopies);
    if (job.printOptionsDialog(parent, "Configurazione parametri di stampa") != report::kOk) return false;
    // The line count for the progress bar is taken before any range restricts righe.
    const long long totale = righe.recordCount();
    long long fatte = 0;
    for (testate.first(); !testate.eof(); testate.next()) {
        variabili();
        // the engine's first print() starts page 1; every later one closes a page and starts the next
        job.print();
        const long long pagina = testate.fieldByName("NumeroPagina").asInteger();
        // The range keeps only this page's lines and is cancelled before the next page.
        righe.setRange({Value(pagina)}, {Value(pagina)});
        for (righe.first(); !righe.eof(); righe.next()) {
            job.printSetBoxText("Stampa in corso...", Percento(static_cast<int>(fatte++), static_cast<int>(totale)));
            campi();
            // A line that needs a new page redefines the page variables before it is printed
            // again.
            StampaCampi(job, variabili);
        }
        righe.cancelRange();
    }
    Chiusura(job, progetto, parent);
    return true;
}

void DisegnaAvanzata(const Clock &orologio, const SorgenteStampa &s, const OpzioniStampa &o, const std::string &progetto,
                     QWidget *parent) {
    report::ReportJob job(orologio, Impostazioni());
    DefinizioniAvanzate d(job, s, o);
    // The designer calls these handlers when it needs the names: the variables, and the fields of
    // the first record, or of the totals line when there are no records.
    job.setDefineVariablesHandler([&] { d.Variabili(); });
    job.setDefineFieldsHandler([&] { d.Campi(s.righe.empty() ? -1 : 0, false); });
    job.setDefinitionEventsEnabled(true);
    const int esito = job.design(report::ProjectType::List, parent, "Design Lists", progetto);
    // A designer failure is only warned about; nothing is returned.
    if (esito != report::kOk) ui::showWarning(job.lastError());
}

void CreaFileLSTTesto(const std::string &percorso) {
    // Writes a fixed layout file in Courier New with one column, Descrizione, written between q
    // marks. The text is written in binary, so its "\r\n" line ends stay as they are.
    const std::string q = "\xA8";
    std::string t;
    for (const char *r : {"[Description]", " Text=Stampa Query", " FileVersion=3", " Units=SCM-Units",
                          " TextQuote.Start=168", " TextQuote.End=168", "[Layout]", " xSize=296900", " ySize=210000",
                          " Orientation=2", " DefFont={(0,0,0),7,-16,0,0,0,400,0,0,0,0,0,0,0,0,Courier New}",
                          "[Object]", " ObjectID=6", " ObjectName=Elenco", " Rect=(8000,6000,290000,204000)",
                          " LayerID=0", " Font={(0,0,0),7,-16,0,0,0,400,0,0,0,0,0,0,0,0,Courier New}", " bTransparent=TRUE",
                          " [Columns]"})
        t += std::string(r) + "\r\n";
    t += "  ,Width=282000,Separator=FALSE,SepWidth=0,Expression=TRUE,Space=(0,0,0,0),bRTF=FALSE,Text=" + q +
         "Descrizione" + q + "\r\n  LFont=default\r\n  LCondition=\r\n";
    const std::filesystem::path p(normalizePath(percorso));
    // Any missing folders on the path are created before the file is opened, and an existing file
    // is overwritten.
    makeDirectories(p.parent_path().string());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << t;
    f.close();
    // The stream state is checked after close, so a failed open or write throws with the path.
    if (!f) throw Error("Impossibile scrivere il file " + percorso);
}

} // namespace bpx::query
