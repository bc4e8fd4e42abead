// The side of the books a person stands on: a customer (CLIENTI, nature "PA") or a supplier (FORNITO,
// nature "PP"). The host names it with a kind text in which only "C", exactly, is the customer side: any
// other text, in practice "F" but also "c", is the supplier side.
#pragma once
#include <string_view>

namespace bpx {

enum class TipoPersona { Cliente, Fornitore };

constexpr TipoPersona TipoPersonaDaTesto(std::string_view tipo) {
    return tipo == "C" ? TipoPersona::Cliente : TipoPersona::Fornitore;
}

// The word the messages name the person with.
constexpr const char *ParolaTipo(TipoPersona tipo) { return tipo == TipoPersona::Cliente ? "cliente" : "fornitore"; }

} // namespace bpx
