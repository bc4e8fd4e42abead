// The host's table of the 28 exports and the typed calls through the resolved symbols. The signatures are
// taken with decltype from the library's declarations (no symbol of the library is linked: the host
// reaches the library only by dlopen/dlsym), the buffer sizes from the shared table of host allocations.
#include "host/Esportazioni.h"

#include "boundary/BrinaPX.h"
#include "boundary/DimensioniBuffer.h"
#include "common/Cp1252.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace bpx::host {

namespace {

// Maps each parameter type of an export's declaration to its TipoArgomento. A parameter of any
// other type, such as double, leaves TipoDi incomplete, so BPX_VOCE of that export does not
// compile.
template <typename T> struct TipoDi;
template <> struct TipoDi<const char *> { static constexpr TipoArgomento k = TipoArgomento::Testo; };
template <> struct TipoDi<char *> { static constexpr TipoArgomento k = TipoArgomento::Buffer; };
template <> struct TipoDi<std::int32_t> { static constexpr TipoArgomento k = TipoArgomento::Intero; };
template <> struct TipoDi<std::uint32_t> { static constexpr TipoArgomento k = TipoArgomento::Parola; };
template <> struct TipoDi<std::uint8_t> { static constexpr TipoArgomento k = TipoArgomento::Byte; };

// Reads a held Argomento as the C parameter type. The pointer forms point into the Argomento's own
// string or vector, so the vector of arguments must stay alive and unresized for the whole call.
// The casts are narrowing only in type, since PreparaArgomenti range-checked each number.
template <typename T> T valore(Argomento &a);
template <> const char *valore<const char *>(Argomento &a) { return a.testo.c_str(); }
template <> char *valore<char *>(Argomento &a) { return a.buffer.data(); }
template <> std::int32_t valore<std::int32_t>(Argomento &a) { return static_cast<std::int32_t>(a.numero); }
template <> std::uint32_t valore<std::uint32_t>(Argomento &a) { return static_cast<std::uint32_t>(a.numero); }
template <> std::uint8_t valore<std::uint8_t>(Argomento &a) { return static_cast<std::uint8_t>(a.numero); }

// Defined only for function pointers whose first parameter is the uint32_t user number. Exports of
// any other shape do not compile into the table.
template <typename F> struct Firma;
template <typename R, typename... A> struct Firma<R (*)(std::uint32_t, A...)> {
    // The kinds follow the declaration's parameter order after the user number, one per parameter.
    static std::vector<TipoArgomento> tipi() { return {TipoDi<A>::k...}; }
    static constexpr bool haRisultato = !std::is_void_v<R>;

    // Has the exact shape of Esportazione::invoca, so one pointer per entry can call any
    // signature.
    static long long invoca(void *simbolo, std::uint32_t utente, std::vector<Argomento> &argomenti) {
        return invocaIndici(simbolo, utente, argomenti, std::index_sequence_for<A...>{});
    }

    // The index pack passes argomenti[I] as parameter I. The vector must hold at least as many
    // elements as parameters, which PreparaArgomenti guarantees by its count check. A void export
    // yields 0. Any other result is widened, so a one-byte true becomes 1.
    template <std::size_t... I>
    static long long invocaIndici(void *simbolo, std::uint32_t utente, std::vector<Argomento> &argomenti,
                                  std::index_sequence<I...>) {
        auto funzione = reinterpret_cast<R (*)(std::uint32_t, A...)>(simbolo);
        if constexpr (std::is_void_v<R>) {
            funzione(utente, valore<A>(argomenti[I])...);
            return 0;
        } else {
            return static_cast<long long>(funzione(utente, valore<A>(argomenti[I])...));
        }
    }
};

// Builds the table entry from F: kinds and result flag from Firma<F>, plus the invoker
// instantiated for exactly that signature.
template <typename F>
Esportazione voce(const char *nome, const char *soggetto, const char *menu, Modalita modalita,
                  std::vector<const char *> etichette) {
    return Esportazione{nome, soggetto, menu, std::move(etichette), modalita, Firma<F>::tipi(),
                        Firma<F>::haRisultato, &Firma<F>::invoca};
}

// BPX_VOCE(RicercaFornitoE, ...) becomes voce<decltype(&::RicercaFornitoE)>("RicercaFornitoE",
// ...). The table's name is the symbol's own spelling, and its type is the library's declaration.
#define BPX_VOCE(nome, ...) voce<decltype(&::nome)>(#nome, __VA_ARGS__)

// Menu titles shared by the entries below; entries with the same pointer appear under the same
// menu.
constexpr const char *kRicerche = "Ricerche";
constexpr const char *kDecodifiche = "Decodifiche";
constexpr const char *kConti = "Conti";
constexpr const char *kContabilita = "Contabilità";
constexpr const char *kScadenze = "Scadenze";
constexpr const char *kAgenti = "Agenti e ritenute";
constexpr const char *kWeb = "Web";

// Builds the table once, for Esportazioni.
std::vector<Esportazione> costruisci() {
    using M = Modalita;
    std::vector<Esportazione> t = {
        BPX_VOCE(RicercaFornitoE, "ricerca fornitore", kRicerche, M::Modale, {"Codice fornitore"}),
        BPX_VOCE(DecodificaCampoFornitoE, "decodifica fornitore", kDecodifiche, M::Immediata,
                 {"Codice fornitore", "Campo"}),
        BPX_VOCE(RicercaCodIvaE, "ricerca codice IVA", kRicerche, M::Modale, {"Codice IVA"}),
        BPX_VOCE(DecodificaCampoCodIvaE, "decodifica codice IVA", kDecodifiche, M::Immediata,
                 {"Codice IVA", "Campo"}),
        BPX_VOCE(RicercaPagamentE, "ricerca pagamento", kRicerche, M::Modale, {"Codice pagamento"}),
        BPX_VOCE(DecodificaCampoPagamentE, "decodifica pagamento", kDecodifiche, M::Immediata,
                 {"Codice pagamento", "Campo"}),
        BPX_VOCE(RicercaPContiE, "ricerca sottoconto", kRicerche, M::Modale, {"Codice conto"}),
        BPX_VOCE(DecodificaCampoPContiE, "decodifica sottoconto", kDecodifiche, M::Immediata,
                 {"Codice conto", "Campo"}),
        BPX_VOCE(NormPContiE, "normalizzazione conto", kConti, M::Immediata, {"Codice conto"}),
        BPX_VOCE(ImpostaPContiE, "impostazione conto", kConti, M::Modale,
                 {"Codice conto", "Codice cliente o fornitore", "Tipo (C cliente, F fornitore)"}),
        BPX_VOCE(ShowContabilizzaFattureFormX, "contabilizzazione fatture", kContabilita, M::NonModale,
                 {"Identificativo finestra"}),
        BPX_VOCE(ShowContabilizzaFTCarFormX, "contabilizzazione fatture di acquisto", kContabilita,
                 M::NonModale, {"Identificativo finestra"}),
        BPX_VOCE(ScadPagamenti, "scadenze pagamenti", kScadenze, M::Modale, {"ID documento", "Linea documento"}),
        BPX_VOCE(ShowGenScadFormX, "generazione scadenze", kScadenze, M::NonModale, {"Non usato"}),
        BPX_VOCE(ShowGenScadCarFormX, "generazione scadenze acquisti", kScadenze, M::NonModale, {"Non usato"}),
        BPX_VOCE(ShowContabilizzaFatturaFormX, "contabilizzazione fattura", kContabilita, M::Modale,
                 {"Modo (0 vendite, 1 acquisti)", "ID fattura"}),
        BPX_VOCE(ShowExpMagPXWebFormX, "export magazzino on line", kWeb, M::NonModale, {"Non usato"}),
        BPX_VOCE(RiceviNumeroRateE, "numero rate", kScadenze, M::Immediata, {"ID documento", "Linea documento"}),
        BPX_VOCE(RiceviDataScadenzaE, "data scadenza", kScadenze, M::Immediata,
                 {"ID documento", "Linea documento", "Numero rata", "Data (valore iniziale)"}),
        BPX_VOCE(RiceviImportoScadenzaE, "importo scadenza", kScadenze, M::Immediata,
                 {"ID documento", "Linea documento", "Numero rata", "Importo (valore iniziale)"}),
        // No window of its own; the questions it may ask are boxes, answered by a script when headless.
        BPX_VOCE(VerificaDelPContiE, "verifica cancellazione conto", kConti, M::Immediata,
                 {"Codice cliente o fornitore", "Tipo (C cliente, F fornitore)"}),
        BPX_VOCE(ShowStRitAcFormX, "stampa ritenute d'acconto", kAgenti, M::NonModale, {"Identificativo finestra"}),
        BPX_VOCE(ShowEnasarcFormX, "lettera Enasarco", kAgenti, M::NonModale, {"Identificativo finestra"}),
        BPX_VOCE(ShowRappresFormX, "lettera agenti", kAgenti, M::NonModale, {"Identificativo finestra"}),
        BPX_VOCE(RicercaCausaleE, "ricerca causale", kRicerche, M::Modale, {"Codice causale"}),
        BPX_VOCE(DecodificaCampoCausaleE, "decodifica causale", kDecodifiche, M::Immediata,
                 {"Codice causale", "Campo"}),
        BPX_VOCE(CercaUtltimaOperE, "ultima registrazione", kContabilita, M::Immediata,
                 {"Data (gg/mm/aaaa)", "Numero (valore iniziale)"}),
        BPX_VOCE(RiceviImportoTotScadenzeE, "totale scadenze", kScadenze, M::Immediata,
                 {"ID documento", "Linea documento", "Totale (valore iniziale)"}),
    };
    // Each label belongs to one argument. A mismatched count throws std::logic_error on the first
    // call to Esportazioni, before any export can be called with labels out of step.
    for (const Esportazione &e : t)
        if (e.etichette.size() != e.tipi.size())
            throw std::logic_error(std::string("Etichette non allineate agli argomenti di ") + e.nome);
    return t;
}

#undef BPX_VOCE

// Parses a base-10 integer that must use the whole text and lie in [minimo, massimo]. std::stoll's
// failures, no digits or beyond long long, become usati 0 and so a rejection. "12abc" fails (2 of
// 5 used), "300" fails for a byte, and " 7" passes because std::stoll skips the leading blank.
long long numero(const std::string &testo, long long minimo, long long massimo, const std::string &etichetta) {
    std::size_t usati = 0;
    long long n = 0;
    try {
        n = std::stoll(testo, &usati, 10);
    } catch (const std::exception &) {
        usati = 0;
    }
    if (testo.empty() || usati != testo.size() || n < minimo || n > massimo)
        throw std::invalid_argument("Valore non valido per \"" + etichetta + "\": \"" + testo +
                                    "\" (atteso un numero intero da " + std::to_string(minimo) + " a " +
                                    std::to_string(massimo) + ")");
    return n;
}

} // namespace

// The static local is built on the first call, with thread-safe initialisation. If costruisci
// throws, a later call tries again.
const std::vector<Esportazione> &Esportazioni() {
    static const std::vector<Esportazione> tabella = costruisci();
    return tabella;
}

// Exact, case-sensitive match on the symbol name. The pointer refers into the static table and
// stays valid for the program's life; nullptr when no entry matches.
const Esportazione *TrovaEsportazione(const std::string &nome) {
    for (const Esportazione &e : Esportazioni())
        if (nome == e.nome) return &e;
    return nullptr;
}

std::vector<Argomento> PreparaArgomenti(const Esportazione &e, const std::vector<std::string> &testi) {
    // The message lists the expected labels. One text for DecodificaCampoFornitoE gives "... vuole
    // 2 argomenti dopo il numero utente (Codice fornitore, Campo), ricevuti 1".
    if (testi.size() != e.tipi.size()) {
        std::string attesi;
        for (const char *etichetta : e.etichette) attesi += std::string(attesi.empty() ? "" : ", ") + etichetta;
        throw std::invalid_argument(std::string(e.nome) + " vuole " + std::to_string(e.tipi.size()) +
                                    " argomenti dopo il numero utente (" + attesi + "), ricevuti " +
                                    std::to_string(testi.size()));
    }
    std::vector<Argomento> argomenti(testi.size());
    for (std::size_t i = 0; i < testi.size(); ++i) {
        Argomento &a = argomenti[i];
        a.tipo = e.tipi[i];
        // The label is copied so the number checks can name the argument in their message.
        const std::string etichetta = e.etichette[i];
        switch (a.tipo) {
        case TipoArgomento::Testo:
            a.testo = utf8ToCp1252(testi[i]);
            break;
        case TipoArgomento::Buffer: {
            // "buf:" is removed only as a prefix; a plain text is the preset as it stands. The
            // size is chosen from the export's name and the UTF-8 preset. At least one byte is
            // allocated and at most size-1 bytes are copied, so the last byte stays zero. With
            // size 4, "abcdef" becomes "abc" and a terminator.
            std::string preset = testi[i];
            if (preset.rfind("buf:", 0) == 0) preset.erase(0, 4);
            a.testo = utf8ToCp1252(preset);
            const std::size_t dimensione = boundary::DimensioneBufferHost(e.nome, preset);
            a.buffer.assign(std::max<std::size_t>(dimensione, 1), '\0');
            std::memcpy(a.buffer.data(), a.testo.data(), std::min(a.testo.size(), a.buffer.size() - 1));
            break;
        }
        // Each number kind is checked against its C type's range: Intero over the full int32_t
        // range, Parola from 0 to the uint32_t maximum, Byte from 0 to 255.
        case TipoArgomento::Intero:
            a.numero = numero(testi[i], std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max(), etichetta);
            break;
        case TipoArgomento::Parola:
            a.numero = numero(testi[i], 0, std::numeric_limits<std::uint32_t>::max(), etichetta);
            break;
        case TipoArgomento::Byte:
            a.numero = numero(testi[i], 0, 255, etichetta);
            break;
        }
    }
    return argomenti;
}

// Only the first buffer argument is read back. strnlen stops at the first zero or at the
// allocation's end, so a buffer filled to the last byte is read whole without going past it.
std::optional<std::string> TestoBuffer(const std::vector<Argomento> &argomenti) {
    for (const Argomento &a : argomenti) {
        if (a.tipo != TipoArgomento::Buffer) continue;
        // Read no further than the allocation, terminator or not.
        const char *inizio = a.buffer.data();
        const std::size_t lunghezza = strnlen(inizio, a.buffer.size());
        return cp1252ToUtf8(std::string_view(inizio, lunghezza));
    }
    return std::nullopt;
}

} // namespace bpx::host
