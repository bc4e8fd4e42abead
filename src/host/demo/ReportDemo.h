// The report layouts of an installation, under "Report": the agents' letter "LETTRAP.lst", the Enasarco
// letter "FORNENA.lst" and the two withholding statements "STRITAC.lst" and "STRITAC1.lst". They are
// text files kept in the source tree beside this code and carried inside the program.
#pragma once
#include <string>
#include <vector>

namespace bpx::demo {

// Writes the layouts missing from cartella (a layout already there, perhaps edited, stays); returns the
// names written.
std::vector<std::string> CreaReport(const std::string &cartella);

} // namespace bpx::demo
