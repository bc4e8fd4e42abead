// The answer of a query, read whole through the local SQL dialect.
#include "query/RispostaQuery.h"

#include "common/Arrotonda.h"
#include "common/ItalianFormat.h"
#include "common/Text.h"

#include <algorithm>
#include <cmath>
#include <QString>
#include <QStringList>

namespace bpx::query {

using tables::FieldDef;
using tables::FieldType;
using tables::Value;

// Names are compared ignoring case, so "descrizione" clashes with an existing "Descrizione". With
// presenti {Descrizione, Descrizione_1}, the suffix _1 is tried and found taken, then _2 is
// returned. The loop ends because presenti is finite.
std::string NomeDistinto(const std::string &nome, const std::vector<std::string> &presenti) {
    auto presente = [&](const std::string &n) {
        return std::any_of(presenti.begin(), presenti.end(), [&](const std::string &p) { return equalsIgnoringCase(p, n); });
    };
    if (!presente(nome)) return nome;
    for (int k = 1;; ++k) {
        const std::string candidato = nome + "_" + std::to_string(k);
        if (!presente(candidato)) return candidato;
    }
}

std::string TestoNumero(double valore, FieldType tipo) {
    // the amount's decimals will come from its own type once amounts carry one
    if (tipo == FieldType::Currency || tipo == FieldType::Bcd) return formatNumber(valore, "0.00");
    // A sum of float amounts drifts from its decimal value by far less than its 15 significant digits
    // show (40009628,4000081 for 40009628,4): a value within a millionth of a millionth of one with at
    // most four decimals is that value.
    for (int decimali = 0; decimali <= 4; ++decimali) {
        // The first count of decimals, from 0 to 4, whose Arrotonda result lies within a relative
        // 1e-12 of the value is used. When none does, the raw value is formatted. Currency and Bcd
        // columns skip this and always show two decimals.
        const double arrotondato = Arrotonda(decimali, valore);
        if (std::fabs(arrotondato - valore) <= 1e-12 * std::fabs(valore)) return formatFloat(arrotondato);
    }
    return formatFloat(valore);
}

std::string RispostaQuery::testoSql() const {
    std::string testo;
    for (size_t i = 0; i < sql.size(); ++i) testo += (i ? "\n" : "") + sql[i];
    return testo;
}

void RispostaQuery::Apri() {
    // Chiudi empties any earlier answer first. If the query then throws, the answer stays closed
    // and empty, because m_aperta is set only after every row has been read.
    Chiudi();
    tables::LocalQuery q(database);
    q.setSql(testoSql());
    q.open();
    const int n = q.fieldCount();
    for (int c = 0; c < n; ++c) {
        // Each name is made distinct against the columns already added, so the second of two equal
        // names becomes name_1.
        m_colonne.push_back(NomeDistinto(q.fieldName(c), m_colonne));
        m_tipi.push_back(q.fieldType(c));
    }
    for (; !q.eof(); q.next()) {
        std::vector<Value> riga(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) riga[static_cast<size_t>(c)] = q.value(c);
        m_righe.push_back(std::move(riga));
    }
    for (int c = 0; c < n; ++c) {
        VistaColonna v;
        v.pos = c;
        // Display widths start at the name's length, with a floor of 10: "Cod" gets 10 and a
        // 14-character name gets 14. pos starts equal to the column index.
        v.dim = std::max<int>(static_cast<int>(m_colonne[static_cast<size_t>(c)].size()), 10);
        m_viste.push_back(v);
    }
    rigaCorrente = 0;
    m_aperta = true;
}

void RispostaQuery::Chiudi() {
    m_aperta = false;
    m_colonne.clear();
    m_tipi.clear();
    m_righe.clear();
    m_viste.clear();
    rigaCorrente = 0;
}

// Names are matched ignoring case. NomeDistinto keeps them unique in that sense, so at most one
// column matches.
int RispostaQuery::colonna(const std::string &nome) const {
    for (size_t c = 0; c < m_colonne.size(); ++c)
        if (equalsIgnoringCase(m_colonne[c], nome)) return static_cast<int>(c);
    return -1;
}

std::string TestoValore(const Value &v, FieldType tipo) {
    // Booleans arrive as whole numbers and are told apart only by the column type. Any other
    // alternative, such as no value, gives an empty text.
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto d = std::get_if<double>(&v)) return TestoNumero(*d, tipo);
    if (auto i = std::get_if<long long>(&v)) {
        if (tipo == FieldType::Boolean) return *i ? "True" : "False";
        return std::to_string(*i);
    }
    if (auto d = std::get_if<Date>(&v)) return formatDate(*d);
    return {};
}

double NumeroValore(const Value &v) {
    if (auto i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    // Texts, dates and empty values count as 0, so sums pass over them.
    return 0;
}

std::string RispostaQuery::testo(int riga, int c) const { return TestoValore(valore(riga, c), tipoColonna(c)); }

double RispostaQuery::numero(int riga, int c) const { return NumeroValore(valore(riga, c)); }

std::vector<FieldDef> RispostaQuery::Campi() const {
    std::vector<FieldDef> campi;
    for (int c = 0; c < numeroColonne(); ++c) {
        FieldDef f{nomeColonna(c), tipoColonna(c), 0, false};
        if (f.type == FieldType::String) {
            // Lengths are counted in QString units, not bytes. They start at 1, so a column with
            // no text values still gets a positive size.
            int lunghezza = 1;
            for (const auto &riga : m_righe)
                if (auto s = std::get_if<std::string>(&riga[static_cast<size_t>(c)]))
                    lunghezza = std::max<int>(lunghezza, static_cast<int>(QString::fromStdString(*s).size()));
            // A longest value of 256 characters or more turns the field into a memo.
            if (lunghezza > 255) f.type = FieldType::Memo;
            else f.size = lunghezza;
        } else if (f.type == FieldType::AutoInc) {
            // AutoInc columns become plain Integer fields in the copy's definitions.
            f.type = FieldType::Integer;
        }
        campi.push_back(f);
    }
    return campi;
}

void RispostaQuery::CopiaIn(tables::Table &destinazione) const {
    for (const auto &riga : m_righe) {
        destinazione.append();
        // Fields are set by position, so the destination's first fields must follow the answer's
        // column order.
        for (size_t c = 0; c < riga.size(); ++c) destinazione.field(static_cast<int>(c)).setValue(riga[c]);
        destinazione.post();
    }
}

std::vector<int> RispostaQuery::ColonneVisibili() const {
    std::vector<int> colonne;
    for (int c = 0; c < numeroColonne(); ++c)
        if (m_viste[static_cast<size_t>(c)].visibile) colonne.push_back(c);
    std::stable_sort(colonne.begin(), colonne.end(), [&](int a, int b) {
        return m_viste[static_cast<size_t>(a)].pos < m_viste[static_cast<size_t>(b)].pos;
    });
    return colonne;
}

std::string RispostaQuery::etichetta(int c) const {
    const std::string &e = m_viste[static_cast<size_t>(c)].etichetta;
    return e.empty() ? nomeColonna(c) : e;
}

std::vector<std::string> AndareACapo(const std::string &testo, int massimo) {
    std::vector<std::string> righe;
    QString tutto = QString::fromStdString(testo);
    tutto.replace("\r\n", "\n");
    for (QString paragrafo : tutto.split('\n')) {
        // lastIndexOf searches back from index massimo, so a blank just after the last fitting
        // character still allows a soft break. A blank at index 0 does not, and the paragraph is
        // cut hard. "abc def" with massimo 5 gives "abc" and "def"; "abcdefgh" with 3 gives "abc",
        // "def" and "gh".
        while (paragrafo.size() > massimo) {
            const int spazio = paragrafo.lastIndexOf(' ', massimo);
            if (spazio > 0) {
                righe.push_back(paragrafo.left(spazio).toStdString());
                paragrafo = paragrafo.mid(spazio + 1);
            } else {
                righe.push_back(paragrafo.left(massimo).toStdString());
                paragrafo = paragrafo.mid(massimo);
            }
        }
        // Each paragraph adds at least one line, so an empty text gives one empty line.
        righe.push_back(paragrafo.toStdString());
    }
    return righe;
}

} // namespace bpx::query
