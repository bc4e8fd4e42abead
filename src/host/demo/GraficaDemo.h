// The pictures an installation keeps under "Grafica": window icons (.ICO) and the green and red button
// pictures (.bmp). The demo writes small plain ones so that every window finds its file.
#pragma once
#include <string>
#include <vector>

namespace bpx::demo {

// Writes the pictures missing from cartella; returns the names written.
std::vector<std::string> CreaGrafica(const std::string &cartella);

} // namespace bpx::demo
