// TDataModuleBrinaPX: auxiliary queries on the company database, TABX reads, and the journal counter in
// the generator PNOTACODICEINTERNO, raised (never lowered) to the highest CodiceInterno of PNOTA.DB.
// The deletion checks of customer and supplier accounts live in VerificaDelPConti.cpp.
#include "settings/DataModuleBrinaPX.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"
#include "settings/TabXForm.h"

#include <cmath>
#include <map>
#include <optional>
#include <type_traits>
#include <variant>

namespace bpx {

struct TDataModuleBrinaPX::Impl {
    explicit Impl(TTabXForm &s)
        : store(s), queryAux1(s.IBDatabase1(), s.IBTransaction1()), queryAux2(s.IBDatabase1(), s.IBTransaction1()) {}
    TTabXForm &store;
    firebird::Query queryAux1;
    firebird::Query queryAux2;
    // Text columns' lengths as the database defines them, read once per data module.
    std::map<std::pair<std::string, std::string>, std::optional<int>> lunghezzeColonne;
};

namespace {

long long ComeIntero(const tables::Value &v) {
    return std::visit(
        [](const auto &x) -> long long {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, long long>) return x;
            else if constexpr (std::is_same_v<T, double>) return std::llround(x);
            else if constexpr (std::is_same_v<T, std::string>) return std::llround(parseNumber(x).value_or(0));
            else return 0;
        },
        v);
}

// The current value of the generator (step 0) or the next one (step 1), drawn through QueryAux1.
std::optional<long long> LeggiGeneratore(firebird::Query &q, int passo) {
    q.close();
    q.setSql(passo == 0 ? "SELECT GEN_ID(PNOTACODICEINTERNO,0) FROM RDB$DATABASE"
                        : "SELECT GEN_ID(PNOTACODICEINTERNO,1) FROM RDB$DATABASE");
    q.open();
    std::optional<long long> valore;
    if (!q.eof()) valore = q.field(0).asInteger();
    q.close();
    return valore;
}

} // namespace

TDataModuleBrinaPX::TDataModuleBrinaPX(TTabXForm &store) : d(std::make_unique<Impl>(store)) {}
TDataModuleBrinaPX::~TDataModuleBrinaPX() = default;

TTabXForm &TDataModuleBrinaPX::TabX() const { return d->store; }
firebird::Query &TDataModuleBrinaPX::QueryAux1() { return d->queryAux1; }
firebird::Query &TDataModuleBrinaPX::QueryAux2() { return d->queryAux2; }

std::string TDataModuleBrinaPX::CodiceInternoPNotaFirebird() {
    ControlloAllineamentoContatorePNota();
    auto codice = LeggiGeneratore(d->queryAux1, 1);
    return codice ? std::to_string(*codice) : std::string();
}

void TDataModuleBrinaPX::ControlloAllineamentoContatorePNota() {
    if (CartellaPNota.empty()) CartellaPNota = joinPath(d->store.GetV("LavoroDir"), "PNOTA");

    long long massimo = 0;
    {
        tables::LocalQuery paradox(CartellaPNota);
        paradox.setSql("SELECT MAX(CodiceInterno) FROM \"PNOTA.DB\"");
        paradox.open();
        if (!paradox.eof()) massimo = ComeIntero(paradox.value(0));
        paradox.close();
    }

    const long long generatore = LeggiGeneratore(d->queryAux1, 0).value_or(0);
    if (generatore >= massimo) return;

    // Raised by the difference rather than set to the maximum: a code drawn by another program in the
    // meantime is never handed out twice, and the generator is never moved backwards.
    try {
        firebird::Query &q = d->queryAux1;
        q.close();
        q.setSql("SELECT GEN_ID(PNOTACODICEINTERNO, CAST(:INCREMENTO AS BIGINT)) FROM RDB$DATABASE");
        q.setParam("INCREMENTO", massimo - generatore);
        q.open();
        q.close();
        d->store.IBTransaction1().commitRetaining();
    } catch (const Error &) {
        d->queryAux1.close();
        ui::showError("Errore interno: impossibile allineare il contatore con il CodiceInterno di PNOTA");
    }
}

std::string TDataModuleBrinaPX::ValoreTabX(const std::string &nome, bool perUtente) {
    firebird::Query &q = d->queryAux1;
    q.close();
    q.clearSql();
    q.addLine("SELECT TESTO FROM TABX WHERE NOME = :NOME");
    if (perUtente) q.addLine("AND UTENTE = :UTENTE");
    q.setParam("NOME", nome);
    if (perUtente) q.setParam("UTENTE", std::to_string(d->store.GetNumUser()));
    q.open();
    std::string testo = q.eof() ? std::string() : q.field(0).asString();
    q.close();
    return testo;
}

std::optional<int> TDataModuleBrinaPX::LunghezzaColonna(const std::string &tabella, const std::string &colonna) {
    const auto chiave = std::make_pair(tabella, colonna);
    if (const auto it = d->lunghezzeColonne.find(chiave); it != d->lunghezzeColonne.end()) return it->second;
    // A query of its own: callers check a text against its column while they build a statement on the
    // auxiliary queries.
    firebird::Query q(d->store.IBDatabase1(), d->store.IBTransaction1());
    q.addLine("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R");
    q.addLine("JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE");
    q.addLine("WHERE R.RDB$RELATION_NAME = :TABELLA AND R.RDB$FIELD_NAME = :COLONNA");
    q.setParam("TABELLA", tabella);
    q.setParam("COLONNA", colonna);
    q.open();
    // No such column, or not a text one: nothing to measure here.
    std::optional<int> caratteri;
    if (!q.eof() && !q.field(0).isNull()) caratteri = static_cast<int>(q.field(0).asInteger());
    q.close();
    d->lunghezzeColonne.emplace(chiave, caratteri);
    return caratteri;
}

bool TDataModuleBrinaPX::EntraNellaColonna(const std::string &tabella, const std::string &colonna,
                                           const std::string &testo) {
    const std::optional<int> caratteri = LunghezzaColonna(tabella, colonna);
    if (!caratteri) return true;
    long long lunghezza = 0;   // characters, not bytes: the connection speaks UTF-8
    for (unsigned char c : testo)
        if ((c & 0xC0) != 0x80) ++lunghezza;
    return lunghezza <= *caratteri;
}

} // namespace bpx
