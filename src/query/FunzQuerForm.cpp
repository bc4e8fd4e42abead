// The query engine. The statement is built line by line as the old engine sent it; the dialect runs it
// read-only on the tables it names. Conditions written by the user between parentheses are SQL of their
// own and go in as written (dates turned month first); a plain value is searched for as a contained
// text, its quotes doubled so that it stays a value.
#include "query/FunzQuerForm.h"

#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "settings/TabelleLavoro.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace bpx::query {

using tables::FieldDef;
using tables::FieldType;
using tables::Table;

namespace {

// Only the text is upper-cased, so parte must already be written in capitals.
bool Contiene(const std::string &testo, const char *parte) { return upper(testo).find(parte) != std::string::npos; }

// Replaces the first "(Set)", in any case, by the qualified field Set between parentheses.
std::string RegolaSet(std::string testo, const std::string &file) {
    // The search runs on an upper-cased copy and the match is replaced in the original; five is
    // the length of "(SET)". For example, "SUM(set)" over file F.DB becomes SUM("F.DB"."Set").
    const size_t p = upper(testo).find("(SET)");
    if (p != std::string::npos) testo.replace(p, 5, "(" + NomeQualificato(file, "Set") + ")");
    return testo;
}

// A number as an SQL literal: a point as decimal separator, nothing lost.
std::string LetteraleNumerico(double valore) {
    // A whole number below 1e15 is printed as an integer, so 3.0 becomes "3". Any other value
    // takes the fewest %g digits, from 1 to 17, that read back as the same double; 0.1 stops at
    // "%.1g".
    if (valore == std::floor(valore) && std::fabs(valore) < 1e15) return std::to_string(static_cast<long long>(valore));
    char testo[64];
    for (int cifre = 1; cifre <= 17; ++cifre) {
        std::snprintf(testo, sizeof testo, "%.*g", cifre, valore);
        if (std::strtod(testo, nullptr) == valore) break;
    }
    return testo;
}

} // namespace

std::string EstraiCalc(const std::string &condizione) {
    // Copies at most 255 characters after "CALC" and stops at the first ')' that closes a
    // parenthesis it did not open. For example, "(CALC (A+B) AS X)" gives " (A+B) AS X", because
    // the final ')' takes the level to -1.
    const size_t p = upper(condizione).find("CALC");
    if (p == std::string::npos) return {};
    const std::string resto = condizione.substr(p + 4, 255);
    std::string formula;
    int livello = 0;
    for (char c : resto) {
        if (c == '(') ++livello;
        if (c == ')') --livello;
        if (livello < 0) break;
        formula += c;
    }
    return formula;
}

std::string EstraiExtract(const std::string &condizione) {
    // The whole condition, upper-cased, becomes the column when it contains EXTRACT; otherwise the
    // result is empty.
    const std::string su = upper(condizione);
    return su.find("EXTRACT") != std::string::npos ? su : std::string();
}

bool TestGroupBy(const std::string &testo) {
    // A plain substring test, so any text containing one of the five names counts, including a
    // field name that contains it.
    const std::string su = upper(testo);
    for (const char *f : {"SUM", "COUNT", "MIN", "MAX", "AVG"})
        if (su.find(f) != std::string::npos) return true;
    return false;
}

std::string DateMeseGiorno(const std::string &c) {
    // Positions counted from 1 as the rule states them; at(p) is the character at position p.
    std::string out = c;
    // apertura, as a 1-based position, is also the 0-based index of the character after the
    // opening quote; the substr calls rely on this. Trace "(D > '3/12/2020')": the first slash is
    // at 8, the quote at 6, the closing quote at 16 and the second slash at 11. That gives day
    // "3", month "12" and year "2020", and the result is "(D > '12/3/2020')".
    const long n = static_cast<long>(c.size());
    auto at = [&](long p) { return p >= 1 && p <= n ? c[static_cast<size_t>(p - 1)] : '\0'; };
    long p = 1;
    while (p <= n) {
        if (at(p) == '/' && p > 3 && p < n - 6) {
            long apertura = 0;
            if (at(p - 2) == '\'') apertura = p - 2;
            else if (at(p - 3) == '\'') apertura = p - 3;
            long chiusura = 0, seconda = 0;
            if (apertura) {
                for (long q = p + 5; q <= p + 8; ++q) {
                    // Only the first quote in the window is considered. If neither second-slash
                    // position matches for that quote, this slash is skipped.
                    if (at(q) != '\'') continue;
                    if ((q == p + 5 || q == p + 7) && at(p + 2) == '/') seconda = p + 2;
                    else if ((q == p + 6 || q == p + 8) && at(p + 3) == '/') seconda = p + 3;
                    if (seconda) chiusura = q;
                    break;
                }
            }
            if (chiusura) {
                const std::string giorno = c.substr(static_cast<size_t>(apertura), static_cast<size_t>(p - apertura - 1));
                const std::string mese = c.substr(static_cast<size_t>(p), static_cast<size_t>(seconda - p - 1));
                const std::string anno = c.substr(static_cast<size_t>(seconda), static_cast<size_t>(chiusura - seconda - 1));
                out.replace(static_cast<size_t>(apertura), static_cast<size_t>(chiusura - apertura - 1),
                            mese + "/" + giorno + "/" + anno);
                p = chiusura + 1;
                continue;
            }
        }
        ++p;
    }
    return out;
}

std::string NomeQualificato(const std::string &file, const std::string &campo) {
    // For example, ("CLI.DB", "Nome") gives "CLI.DB"."Nome", with each part in double quotes.
    return "\"" + file + "\".\"" + campo + "\"";
}

std::string TestoSql(const std::string &valore) {
    // Each single quote is doubled, so O'Hara becomes O''Hara inside the '%...%' literal.
    std::string out;
    for (char c : valore) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

std::optional<FormulaProcedurale> LeggiFormulaProcedurale(const std::string &formula, const std::string &funzione) {
    // The arguments run from the first '(' after the function name to the first ')' after it, with
    // spaces removed. For example, "SOMMAPROG(Importo, Data , Num) AS Prog" gives campo Importo,
    // ordinamento [Data, Num] and nome "Prog". The " AS " search is case-insensitive. With no
    // name, nome is "XXXXXX".
    const std::string su = upper(formula);
    const size_t p = su.find(upper(funzione));
    if (p == std::string::npos) return std::nullopt;
    const size_t aperta = formula.find('(', p);
    if (aperta == std::string::npos) return std::nullopt;
    const size_t chiusa = formula.find(')', aperta);
    if (chiusa == std::string::npos) return std::nullopt;
    std::string dentro;
    for (char c : formula.substr(aperta + 1, chiusa - aperta - 1))
        if (c != ' ') dentro += c;
    FormulaProcedurale f;
    size_t inizio = 0;
    for (;;) {
        const size_t virgola = dentro.find(',', inizio);
        const std::string parte = dentro.substr(inizio, virgola == std::string::npos ? std::string::npos : virgola - inizio);
        // The first part is always the field, even when empty. Empty later parts, as in "A,,B",
        // are dropped.
        if (f.campo.empty() && inizio == 0) f.campo = parte;
        else if (!parte.empty()) f.ordinamento.push_back(parte);
        if (virgola == std::string::npos) break;
        inizio = virgola + 1;
    }
    const size_t as = su.find(" AS ", chiusa);
    f.nome = as == std::string::npos ? "XXXXXX" : trim(formula.substr(as + 4));
    if (f.nome.empty()) f.nome = "XXXXXX";
    return f;
}

TFunzQuerForm::TFunzQuerForm(AmbienteQuery ambiente, Table &definizione, SorgenteQuery tabella)
    : m_ambiente(std::move(ambiente)), m_definizione(definizione), m_tabella(std::move(tabella)) {}

TFunzQuerForm::~TFunzQuerForm() {
    // Hands back each SUMPROG/INTEROQMT working table this object created. Errors are swallowed so
    // the destructor never throws.
    for (auto &[tabella, base] : m_tabelleLavoro) {
        try {
            RilasciaTabella(*tabella, base);
        } catch (const std::exception &) {
            // a copy left on disk is emptied at its next use
        }
    }
}

Definizione TFunzQuerForm::LeggiRighe() {
    if (!m_definizione.isOpen()) return {};
    // LeggiDefinizione leaves the cursor on the first row, so the caller's row is saved and
    // restored if its bookmark is still good.
    const tables::Bookmark posizione = m_definizione.bookmark();
    Definizione righe = LeggiDefinizione(m_definizione);
    if (posizione.valid() && m_definizione.bookmarkValid(posizione)) m_definizione.gotoBookmark(posizione);
    return righe;
}

SorgenteQuery TFunzQuerForm::SorgenteCorrente() const {
    // Level 0 queries the query's own table. Level n queries RSUCC of n-1 in the folder of
    // successive answers, so level 3 reads "RSUCC02.DB".
    if (livello <= 0) return m_tabella;
    char nome[32];
    std::snprintf(nome, sizeof nome, "RSUCC%02d.DB", livello - 1);
    return {joinPath(m_ambiente.tabTempDir, cartellaSuccessive), nome};
}

std::string DirectoryTabella(const AmbienteQuery &ambiente, const std::string &condizione) {
    // A condition with ':' or a leading '/' is already a full folder. "##QC" means the QC folder
    // under the temporary directory. Anything else is relative to lavoroDir.
    if (condizione.find(':') != std::string::npos || (!condizione.empty() && condizione[0] == '/')) return condizione;
    if (condizione.rfind("##", 0) == 0) return joinPath(ambiente.tabTempDir, condizione.substr(2));
    return joinPath(ambiente.lavoroDir, condizione);
}

std::string TFunzQuerForm::DirectoryTabellaAggiunta(const std::string &condizione) const {
    return DirectoryTabella(m_ambiente, condizione);
}

// The predicate of a field row's condition.
std::string TFunzQuerForm::Predicato(const RigaDefinizione &riga, bool sempreUpper) {
    const std::string &c = riga.condizione;
    // A condition in parentheses is SQL written by the user and only has its dates swapped. A memo
    // field is searched as written. Any other field is cast to text and compared upper-cased on
    // both sides. For example, Nome with "ros" gives (UPPER (CAST(Nome AS CHARACTER(256)) ) LIKE
    // UPPER('%ros%')). sempreUpper skips the type lookup, which opens tables.
    if (!c.empty() && c[0] == '(') return DateMeseGiorno(c);
    if (!sempreUpper && DeterminaTipoCampo(riga.nome, m_ambiente.lavoroDir) == FieldType::Memo)
        return "(" + riga.nome + " LIKE ('%" + TestoSql(c) + "%'" + "))";
    return "(UPPER (CAST(" + riga.nome + " AS CHARACTER(256)) " + ") LIKE UPPER('%" + TestoSql(c) + "%'" + "))";
}

// The table lines after "FROM ": the source, then per added table its LEFT JOIN and ON lines, nested
// left to right.
std::vector<std::string> TFunzQuerForm::RigheTabelle(const Definizione &righe, const SorgenteQuery &sorgente) const {
    std::vector<std::string> out{"\"" + sorgente.file + "\""};
    int aggiunte = 0;
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaDefinizione &r = righe[i];
        // A header's Nome is read as file, then four characters ending in the alias. For example,
        // "CLI.DB = B" gives file "CLI.DB" and alias " B".
        if (!r.tipo(TipoRiga::TabellaAggiunta) || r.nome.size() < 4) continue;
        // From the second added table on, the lines so far are wrapped in parentheses, so the
        // joins nest as ((S LEFT JOIN B ON ...) LEFT JOIN C ON ...).
        if (++aggiunte >= 2) {
            out.front() = "(" + out.front();
            out.back() += ")";
        }
        const std::string file = r.nome.substr(0, r.nome.size() - 4);
        const std::string alias = r.nome.substr(r.nome.size() - 2);
        out.push_back("LEFT JOIN \"" + joinPath(DirectoryTabellaAggiunta(r.condizione), file) + "\" " + alias);
        std::string on = "ON ";
        bool prima = true;
        // Joins the consecutive join rows after the header as (nome=condizione) terms with AND;
        // the first row of any other kind ends the list.
        for (size_t j = i + 1; j < righe.size() && righe[j].tipo(TipoRiga::Collegamento); ++j) {
            on += (prima ? "(" : ") AND (") + righe[j].nome + "=" + righe[j].condizione;
            prima = false;
        }
        out.push_back(on + ")");
    }
    return out;
}

ComposizioneSql TFunzQuerForm::CostruisciSql(const Definizione &righe, const SorgenteQuery &sorgente) {
    ComposizioneSql s;
    std::vector<std::string> voci, gruppo;
    bool conCampoOEstrazione = false;
    for (const RigaDefinizione &r : righe) {
        if (r.mostrato()) {
            // A name already in the form "B.Campo" stays as it is, while a plain name is qualified
            // with the source file. Each shown field is both a select item and a GROUP BY item.
            const std::string voce = r.nome.size() > 1 && r.nome[1] == '.' ? r.nome : NomeQualificato(sorgente.file, r.nome);
            voci.push_back(voce);
            gruppo.push_back(voce);
            conCampoOEstrazione = true;
        }
        std::string testo = EstraiCalc(r.condizione);
        if (!testo.empty()) {
            // Records the last CALC text seen, upper-cased.
            m_ultimaFormula = upper(testo);
            // SOMMAPROG and INTEROQMT are taken out of the statement and run afterwards on the
            // copied answer. SUMNOGROUP is replaced by its computed total, or by nothing when that
            // query fails.
            if (Contiene(testo, "SOMMAPROG")) {
                if (auto f = LeggiFormulaProcedurale(testo, "SOMMAPROG")) s.sommeProgressive.push_back(*f);
                testo.clear();
            } else if (Contiene(testo, "INTEROQMT")) {
                if (auto f = LeggiFormulaProcedurale(testo, "INTEROQMT")) s.interi.push_back(*f);
                testo.clear();
            } else if (Contiene(testo, "SUMNOGROUP")) {
                testo = TrasformaSUMNOGROUP(testo, righe, sorgente);
            }
        } else {
            testo = EstraiExtract(r.condizione);
            if (!testo.empty()) conCampoOEstrazione = true;
        }
        if (TestGroupBy(testo)) s.gruppo = true;
        if (!testo.empty()) voci.push_back(RegolaSet(testo, sorgente.file));
    }
    s.righe.push_back("SELECT");
    // One item per line, with a comma after each item except the last.
    for (size_t i = 0; i < voci.size(); ++i) s.righe.push_back(voci[i] + (i + 1 < voci.size() ? "," : ""));
    s.righe.push_back("FROM ");
    for (std::string &t : RigheTabelle(righe, sorgente)) s.righe.push_back(std::move(t));

    std::vector<std::string> predicati;
    for (const RigaDefinizione &r : righe) {
        if (!r.campo() || r.condizione.empty()) continue;
        // Rows whose condition is a CALC or EXTRACT are answer columns, not filters.
        if (!EstraiCalc(r.condizione).empty() || !EstraiExtract(r.condizione).empty()) continue;
        predicati.push_back(Predicato(r, false));
    }
    if (!predicati.empty()) {
        s.righe.push_back("WHERE");
        for (size_t i = 0; i < predicati.size(); ++i)
            s.righe.push_back("(" + predicati[i] + (i + 1 < predicati.size() ? ") and" : ")"));
    }
    // An aggregate with no shown field and no EXTRACT gets no GROUP BY.
    if (s.gruppo && conCampoOEstrazione) {
        s.righe.push_back("GROUP BY");
        for (size_t i = 0; i < gruppo.size(); ++i) s.righe.push_back(gruppo[i] + (i + 1 < gruppo.size() ? "," : ""));
    }
    return s;
}

std::string TFunzQuerForm::TrasformaSUMNOGROUP(const std::string &formula, const Definizione &righe,
                                               const SorgenteQuery &sorgente) {
    std::string somma = formula;
    const size_t p = upper(somma).find("SUMNOGROUP");
    // The caller has already seen "SUMNOGROUP", so p is valid here. Its 10 characters become
    // "SUM".
    somma.replace(p, 10, "SUM");
    RispostaQuery totale;
    totale.database = sorgente.directory;
    totale.sql = {"SELECT ", RegolaSet(somma, sorgente.file), "FROM "};
    for (std::string &t : RigheTabelle(righe, sorgente)) totale.sql.push_back(std::move(t));
    std::vector<std::string> predicati;
    for (const RigaDefinizione &r : righe) {
        // The same filters as the main query, except that every comparison is upper-cased and rows
        // whose own condition holds SUMNOGROUP are left out.
        if (!r.campo() || r.condizione.empty() || Contiene(r.condizione, "SUMNOGROUP")) continue;
        if (!EstraiCalc(r.condizione).empty() || !EstraiExtract(r.condizione).empty()) continue;
        predicati.push_back(Predicato(r, true));
    }
    if (!predicati.empty()) {
        totale.sql.push_back("WHERE");
        for (size_t i = 0; i < predicati.size(); ++i)
            totale.sql.push_back(predicati[i] + (i + 1 < predicati.size() ? " and" : ""));
    }
    try {
        totale.Apri();
        // An empty result counts as 0.
        const double valore = totale.numeroRighe() > 0 && totale.numeroColonne() > 0 ? totale.numero(0, 0) : 0;
        std::string risultato = formula;
        const size_t inizio = upper(risultato).find("SUMNOGROUP");
        const size_t fine = risultato.find(')', inizio);
        // Replaces SUMNOGROUP up to the first ')' after it with the number. For example, "
        // (SUMNOGROUP(Imp)) AS T" with a total of 1250.5 becomes " (1250.5) AS T".
        risultato.replace(inizio, fine == std::string::npos ? std::string::npos : fine - inizio + 1,
                          LetteraleNumerico(valore));
        return risultato;
    } catch (const std::exception &) {
        ui::showError(kErroreSumNoGroup);
        // The empty result makes CostruisciSql drop this column from the select.
        return {};
    }
}

std::string TFunzQuerForm::CopiaPerClipboard(const std::vector<std::string> &righe) const {
    std::string base = normalizePath(withTrailingSlash(m_ambiente.lavoroDir));
    std::string dir = normalizePath(withTrailingSlash(m_risposta.database));
    // The answer's folder becomes relative to lavoroDir, with backslashes. For example, a database
    // of lavoroDir/DITTA1 gives "DITTA1\".
    std::string relativa = dir.rfind(base, 0) == 0 ? dir.substr(base.size()) : dir;
    for (char &c : relativa)
        if (c == '/') c = '\\';
    std::vector<std::string> out = righe;
    size_t from = out.size();
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == "FROM ") {
            from = i;
            break;
        }
    // Select lines get the relative folder after their first double quote, so "CLI.DB"."Nome"
    // becomes "DITTA1\CLI.DB"."Nome". Lines such as "B.Campo" have no quote and stay as they are.
    for (size_t i = 1; i < from; ++i) {
        const size_t q = out[i].find('"');
        if (q != std::string::npos) out[i].insert(q + 1, relativa);
    }
    if (from + 1 < out.size()) {
        const size_t q = out[from + 1].find('"');
        if (q != std::string::npos) out[from + 1].insert(q + 1, relativa);
    }
    // A LEFT JOIN path under lavoroDir loses that prefix, which leaves it relative.
    for (size_t i = from + 2; i < out.size(); ++i) {
        if (out[i].rfind("LEFT JOIN", 0) != 0) continue;
        const size_t q = out[i].find('"');
        if (q != std::string::npos && out[i].compare(q + 1, base.size(), base) == 0) out[i].erase(q + 1, base.size());
    }
    std::string testo;
    for (const std::string &r : out) testo += r + "\n";
    return testo;
}

bool TFunzQuerForm::Interroga(int da, int a, const SorgenteQuery &sorgente) {
    Definizione righe;
    // Takes only the rows numbered from da to a, both included, which is how a block of a
    // side-by-side query is chosen.
    for (const RigaDefinizione &r : LeggiRighe())
        if (r.numero >= da && r.numero <= a) righe.push_back(r);
    ComposizioneSql s = CostruisciSql(righe, sorgente);
    m_risposta.Chiudi();
    m_risposta.database = sorgente.directory;
    m_risposta.sql = s.righe;
    // Copy mode keeps the statement text and never opens it.
    if (modoCopia) {
        m_memoPerClipboard = CopiaPerClipboard(s.righe);
        return true;
    }
    try {
        m_risposta.Apri();
    } catch (const std::exception &) {
        // No message here; EseguiInterrogazione shows the syntax error.
        return false;
    }
    bool esito = true;
    // SOMMAPROG runs first. Each pass replaces m_risposta with its copy table, so INTEROQMT works
    // on the summed answer.
    if (!s.sommeProgressive.empty()) esito = EseguiSommaProg(s.sommeProgressive);
    if (esito && !s.interi.empty()) esito = EseguiIntero(s.interi);
    return esito;
}

bool TFunzQuerForm::CopiaConFormule(const char *cartella, const char *file, const std::vector<FormulaProcedurale> &formule,
                                    const std::function<void(Table &)> &calcola) {
    // a formula over a field the answer lacks would give 0 on every row: say which field is missing
    for (const FormulaProcedurale &f : formule) {
        if (m_risposta.colonna(f.campo) >= 0) continue;
        ui::showError(std::string("Errore nell' esecuzione di ") + (std::string(file) == "INTERO.DB" ? "INTEROQMT" : "SOMMAPROG") +
                      ": il campo " + (f.campo.empty() ? "(vuoto)" : f.campo) + " non è presente nella risposta");
        // Marks the error as already shown, so the caller adds no syntax error on top of it.
        m_erroreMostrato = true;
        return false;
    }
    const std::string directory = joinPath(m_ambiente.tabTempDir, cartella);
    makeDirectories(directory);
    Table *tabella = nullptr;
    // The same Table object is reused for a file name across runs. It is kept in m_tabelleLavoro
    // until the destructor releases it.
    for (auto &[t, base] : m_tabelleLavoro)
        if (base == file) tabella = t.get();
    if (!tabella) {
        m_tabelleLavoro.emplace_back(std::make_unique<Table>(directory, file), file);
        tabella = m_tabelleLavoro.back().first.get();
    }
    tabella->close();
    if (VerificaTabellaLibera(*tabella) == kEsisteLibera) tabella->deleteTable();
    tables::TableDef definizione;
    definizione.fields = m_risposta.Campi();
    // The copy has the answer's fields plus one float column per formula, named by its AS.
    for (const FormulaProcedurale &f : formule) definizione.fields.push_back({f.nome, FieldType::Float, 0, false});
    tabella->createTable(definizione);
    tabella->open(true);
    m_risposta.CopiaIn(*tabella);
    calcola(*tabella);
    tabella->close();
    m_risposta.database = directory;
    // From here on, the answer reads the filled copy.
    m_risposta.sql = {"SELECT *", std::string("FROM \"") + tabella->fileName() + "\""};
    m_risposta.Apri();
    return true;
}

bool TFunzQuerForm::EseguiSommaProg(const std::vector<FormulaProcedurale> &formule) {
    // Only the last formula's sort fields order the rows, and they apply to every formula.
    const std::vector<std::string> &ordine = formule.back().ordinamento;
    if (!ordine.empty()) {
        std::string elenco;
        for (size_t i = 0; i < ordine.size(); ++i) elenco += (i ? "," : "") + ordine[i];
        m_risposta.sql.push_back("ORDER BY");
        m_risposta.sql.push_back(elenco);
        try {
            m_risposta.Apri();
        } catch (const std::exception &) {
            ui::showError(kErroreOrdinamento);
            // A failed sort shows its message, removes the two ORDER BY lines and reopens the
            // answer unsorted before summing.
            m_risposta.sql.resize(m_risposta.sql.size() - 2);
            m_risposta.Apri();
        }
    }
    return CopiaConFormule(kCartellaSumProg, "SUMPROG.DB", formule, [&](Table &t) {
        for (const FormulaProcedurale &f : formule) {
            // A running total per formula that starts from zero. For example, 10, 5 and 7 become
            // 10, 15 and 22.
            double totale = 0;
            for (t.first(); !t.eof(); t.next()) {
                totale += t.fieldByName(f.campo).asFloat();
                t.edit();
                t.fieldByName(f.nome).setFloat(totale);
                t.post();
            }
        }
    });
}

bool TFunzQuerForm::EseguiIntero(const std::vector<FormulaProcedurale> &formule) {
    return CopiaConFormule(kCartellaIntero, "INTERO.DB", formule, [&](Table &t) {
        for (const FormulaProcedurale &f : formule) {
            for (t.first(); !t.eof(); t.next()) {
                const double valore = t.fieldByName(f.campo).asFloat();
                t.edit();
                // Truncates toward zero, so 7.9 becomes 7 and -2.5 becomes -2.
                t.fieldByName(f.nome).setFloat(std::trunc(valore));
                t.post();
            }
        }
    });
}

std::optional<FieldType> TFunzQuerForm::DeterminaTipoCampo(const std::string &nome, const std::string &lavoroDir) {
    auto tipoIn = [](const std::string &dir, const std::string &file, const std::string &campo) -> std::optional<FieldType> {
        try {
            Table t(dir, file);
            if (!t.exists()) return std::nullopt;
            for (const FieldDef &f : t.definition().fields)
                if (equalsIgnoringCase(f.name, campo)) return f.type;
        } catch (const std::exception &) {
        }
        return std::nullopt;
    };
    // A qualified name such as "B.Campo" is found among the first 256 definition rows. The search
    // then walks back, from that row itself, to the nearest header above it.
    if (nome.find('.') != std::string::npos) {
        const Definizione righe = LeggiRighe();
        const size_t limite = std::min<size_t>(righe.size(), 256);
        for (size_t i = 0; i < limite; ++i) {
            if (righe[i].nome != nome) continue;
            for (size_t j = i + 1; j-- > 0;) {
                if (!righe[j].tipo(TipoRiga::TabellaAggiunta)) continue;
                const std::string &intestazione = righe[j].nome;
                const size_t uguale = intestazione.find('=');
                // The file is the header's Nome before '=', trimmed. The folder is the header's
                // condition, taken as given when absolute, otherwise under lavoroDir; the "##"
                // form is not read here. The field name starts at the third character.
                const std::string file = trim(intestazione.substr(0, uguale));
                const std::string &cond = righe[j].condizione;
                const std::string dir = cond.find(':') != std::string::npos || (!cond.empty() && cond[0] == '/')
                                            ? cond : joinPath(lavoroDir, cond);
                return tipoIn(dir, file, nome.substr(std::min<size_t>(2, nome.size())));
            }
            return std::nullopt;
        }
        return std::nullopt;
    }
    // An unqualified name is looked up in the current source. An absent table, an absent field or
    // any error gives nullopt, which Predicato treats as not a memo.
    const SorgenteQuery s = SorgenteCorrente();
    return tipoIn(s.directory, s.file, nome);
}

// Each block of a side-by-side query runs on its own into R01.DB, R02.DB, ... and the blocks are then
// stitched by the text of the last block end.
bool TFunzQuerForm::EseguiBlocchi(const Definizione &righe, const SorgenteQuery &sorgente) {
    m_bloccoFallito = false;
    const std::string cartella = joinPath(m_ambiente.tabTempDir, kCartellaRispTab);
    makeDirectories(cartella);
    auto nomeBlocco = [](int n) {
        char nome[16];
        std::snprintf(nome, sizeof nome, "R%02d.DB", n);
        return std::string(nome);
    };
    // R01 to R30 are deleted first, so this run's blocks are numbered from R01.
    for (int n = 1; n <= 30; ++n) {
        Table t(cartella, nomeBlocco(n));
        if (t.exists()) t.deleteTable();
    }
    SorgenteQuery corrente = sorgente;
    int inizio = righe.front().numero, blocchi = 0;
    bool primo = true;
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaDefinizione &r = righe[i];
        // A block ends at a kind-7 row. A chain row also ends one, but only after the first
        // boundary. Each block queries the rows from inizio to that row, both included.
        if (!(r.tipo(TipoRiga::Blocco) || (r.tipo(TipoRiga::Catena) && !primo))) continue;
        // Each block's statement is freshly built and carries no ORDER BY.
        ordinamentoApplicato = false;
        if (!Interroga(inizio, r.numero, corrente)) {
            m_bloccoFallito = true;
            return false;
        }
        if (!modoCopia) {
            int n = 1;
            while (Table::exists(cartella, nomeBlocco(n))) ++n;
            CopiaRisposta(cartella, nomeBlocco(n));
            ++blocchi;
        }
        primo = false;
        // A header right after the boundary sets the next block's source. "XXXXXXXX.XXX" takes the
        // first four characters of its condition plus ".DB" from the QColleg folder; any other
        // header takes its own file. The header row itself is skipped.
        if (i + 1 < righe.size() && righe[i + 1].tipo(TipoRiga::TabellaAggiunta)) {
            const RigaDefinizione &testata = righe[i + 1];
            if (testata.nome == "XXXXXXXX.XXX")
                corrente = {joinPath(m_ambiente.tabTempDir, kCartellaQColleg), testata.condizione.substr(0, 4) + ".DB"};
            else
                corrente = {DirectoryTabellaAggiunta(testata.condizione), testata.nome};
            ++i;
        }
        if (i + 1 < righe.size()) inizio = righe[i + 1].numero;
    }
    if (modoCopia) return true;
    std::string modo;
    // The stitch mode is the condition of the last kind-7 row that has one. Any mode other than
    // the three accepted returns false with m_bloccoFallito unset.
    for (size_t i = righe.size(); i-- > 0;) {
        if (righe[i].tipo(TipoRiga::Blocco) && !righe[i].condizione.empty()) {
            modo = righe[i].condizione;
            break;
        }
    }
    if (modo != "AFFIANCA CON BUCHI" && modo != "AFFIANCA SENZA BUCHI" && modo != "APPENDI") return false;
    // The Affianca hook takes the stitch when set; otherwise CuciRisposte does. Both get the count
    // of blocks copied.
    return Affianca ? Affianca(modo, blocchi) : CuciRisposte(modo, blocchi);
}

void TFunzQuerForm::CopiaRisposta(const std::string &directory, const std::string &file) {
    makeDirectories(directory);
    Table copia(directory, file);
    if (copia.exists()) copia.deleteTable();
    tables::TableDef definizione;
    definizione.fields = m_risposta.Campi();
    copia.createTable(definizione);
    copia.open(true);
    m_risposta.CopiaIn(copia);
}

bool TFunzQuerForm::EseguiInterrogazione(const Esecuzione &e) {
    // livello is set first because SorgenteCorrente and DeterminaTipoCampo read it.
    livello = e.livello;
    m_erroreMostrato = false;
    const SorgenteQuery sorgente = SorgenteCorrente();
    const Definizione righe = LeggiRighe();
    if (righe.empty()) {
        ui::showError(kErroreSintassi);
        return false;
    }
    bool esito = false;
    if (!e.affiancata) {
        ordinamentoApplicato = false;
        esito = Interroga(righe.front().numero, righe.back().numero, sorgente);
    } else {
        esito = EseguiBlocchi(righe, sorgente);
        if (!esito && !m_bloccoFallito) return false;   // an unknown stitch fails without a message
    }
    if (!esito) {
        if (!modoCopia && !m_erroreMostrato) ui::showError(kErroreSintassi);
        return false;
    }
    if (modoCopia) return true;
    if (e.storico) {
        // A successive level keeps its look under the key of its chain number; level 0 uses the
        // query's own key.
        const ChiaveQuery chiave = e.livello > 0 ? ChiaveSuccessiva(e.numeroCatena) : e.chiave;
        if (EsisteAspettoCompatibile(*e.storico, chiave)) RecuperaAspettodaStorico(*e.storico, chiave);
    }
    return true;
}

bool TFunzQuerForm::EsisteAspettoCompatibile(StoricoQuery &storico, const ChiaveQuery &chiave) {
    const std::vector<AspettoColonna> aspetto = storico.Aspetto(chiave);
    // Compatible only when the saved look is non-empty, the answer is open, and the names match
    // both ways. For example, saved A and B against an answer of A, B and C is not compatible.
    if (aspetto.empty() || !m_risposta.aperta()) return false;
    for (const AspettoColonna &a : aspetto)
        if (m_risposta.colonna(a.nomeCampo) < 0) return false;
    for (int c = 0; c < m_risposta.numeroColonne(); ++c) {
        bool trovata = false;
        for (const AspettoColonna &a : aspetto) trovata = trovata || equalsIgnoringCase(a.nomeCampo, m_risposta.nomeColonna(c));
        if (!trovata) return false;
    }
    return true;
}

void TFunzQuerForm::InizializzaRaggruppa(StoricoQuery &storico, const ChiaveQuery &chiave) {
    // The codes are indexed by nCampo. Any index outside 0 to 255 is ignored, and every other
    // column reads 0.
    m_raggruppa.fill(0);
    for (const AspettoColonna &a : storico.Aspetto(chiave))
        if (a.nCampo >= 0 && a.nCampo < 256) m_raggruppa[static_cast<size_t>(a.nCampo)] = a.raggruppa;
}

void TFunzQuerForm::RecuperaAspettodaStorico(StoricoQuery &storico, const ChiaveQuery &chiave) {
    // A key with the record sheet's codice1 keeps the answer as it is.
    if (chiave.codice1 == kChiaveSchedaRecord.codice1) return;
    InizializzaRaggruppa(storico, chiave);
    const std::vector<AspettoColonna> aspetto = storico.Aspetto(chiave);
    // The sort reopens the answer before the widths, visibility and positions are set, so these go
    // onto the reopened answer.
    if (OrdinamentoDaCodici()) ApplicaOrdinamento();
    for (const AspettoColonna &a : aspetto) {
        const int c = m_risposta.colonna(a.nomeCampo);
        if (c < 0) continue;
        VistaColonna &v = m_risposta.viste()[static_cast<size_t>(c)];
        v.dim = a.dim;
        // A name longer than dim is cut to dim characters, so "Descrizione" with dim 5 becomes
        // "Descr". A negative dim gives an empty label.
        if (static_cast<int>(a.nomeCampo.size()) > a.dim) v.etichetta = a.nomeCampo.substr(0, static_cast<size_t>(std::max(a.dim, 0)));
        v.visibile = a.vis == 1;
        v.pos = a.pos;
    }
}

bool TFunzQuerForm::OrdinamentoDaCodici() const {
    for (int c = 0; c < m_risposta.numeroColonne() && c < 256; ++c)
        if (m_raggruppa[static_cast<size_t>(c)] >= 100) return true;
    return false;
}

void TFunzQuerForm::ApplicaOrdinamento() {
    std::array<std::string, 32> posti;
    bool discendente = false;
    for (int c = 0; c < m_risposta.numeroColonne() && c < 256; ++c) {
        const int codice = m_raggruppa[static_cast<size_t>(c)];
        if (codice < 100) continue;
        discendente = discendente || Raggruppa::Discendente(codice);
        const int posto = Raggruppa::PosizioneOrdinamento(codice);
        // Columns are placed by sort position from 1 to 31, and a later column with the same
        // position replaces the earlier one. For example, codes 10100 on column A and 200 on
        // column C give "A DESCENDING, " and "C DESCENDING".
        if (posto >= 1 && posto <= 31) posti[static_cast<size_t>(posto)] = m_risposta.nomeColonna(c);
    }
    const bool ordina = OrdinamentoDaCodici();
    // Nothing to do when no code asks for a sort and none was applied before.
    if (!ordina && !ordinamentoApplicato) return;
    const std::vector<std::string> prima = m_risposta.sql;
    std::vector<std::string> &sql = m_risposta.sql;
    if (ordinamentoApplicato) {
        // Removes lines from the end up to the one holding the earlier ORDER BY, so the old sort
        // is dropped before the new one is added.
        while (!sql.empty()) {
            const bool ordine = sql.back().find("ORDER BY") != std::string::npos;
            sql.pop_back();
            if (ordine) break;
        }
    }
    if (ordina) {
        std::vector<std::string> nomi;
        for (const std::string &n : posti)
            if (!n.empty()) nomi.push_back(n);
        // a code above 9999 makes the whole order descending: the dialect, like the old engine, takes
        // DESCENDING for the one term it follows, so every term gets it
        sql.push_back("ORDER BY");
        for (size_t i = 0; i < nomi.size(); ++i)
            sql.push_back(nomi[i] + (discendente ? " DESCENDING" : "") + (i + 1 < nomi.size() ? ", " : ""));
    }
    try {
        // On failure the earlier statement is restored and reopened, ordinamentoApplicato keeps
        // its value, and the error goes on to the caller.
        m_risposta.Apri();
        ordinamentoApplicato = ordina;
    } catch (const std::exception &) {
        // the answer stays as it was
        m_risposta.sql = prima;
        m_risposta.Apri();
        throw;
    }
}

int TFunzQuerForm::TipoRaggruppamento(int colonna) const {
    // Columns outside 0 to 255 read as 0, or as false for ControlloSuTotali.
    return colonna >= 0 && colonna < 256 ? Raggruppa::Raggruppamento(m_raggruppa[static_cast<size_t>(colonna)]) : 0;
}

void TFunzQuerForm::AggTipoRaggruppamento(int colonna, int cifra) {
    // Only the last digit changes, so code 310 with cifra 2 becomes 312.
    if (colonna >= 0 && colonna < 256)
        m_raggruppa[static_cast<size_t>(colonna)] = Raggruppa::ConRaggruppamento(m_raggruppa[static_cast<size_t>(colonna)], cifra);
}

int TFunzQuerForm::EstraiPosizioneOrdinamento(int colonna) const {
    return colonna >= 0 && colonna < 256 ? Raggruppa::PosizioneOrdinamento(m_raggruppa[static_cast<size_t>(colonna)]) : 0;
}

bool TFunzQuerForm::ControlloSuTotali(int colonna) const {
    // Totalled means the tens digit is 1; for example, 310 is totalled and 300 is not.
    return colonna >= 0 && colonna < 256 && Raggruppa::Totalizzato(m_raggruppa[static_cast<size_t>(colonna)]);
}

} // namespace bpx::query
