// How the product's modal windows close: 1 when the user chose ("&Ritorna", "Ok"), 2 when cancelled
// ("Ch&iudi", "Annulla"). The host and the exports read these numbers.
#pragma once

namespace bpx {

enum class RisultatoModale : int { Ok = 1, Annulla = 2 };

inline constexpr int comeIntero(RisultatoModale r) { return static_cast<int>(r); }

} // namespace bpx
