// The choice of a saved catalogue query (STOQUER.DB) whose answer stands in for a table of a
// side-by-side block.
#pragma once
#include "query/StoricoQuery.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

namespace bpx::query {

class GrigliaSemplice;

class TRQueryForm : public QDialog {
public:
    TRQueryForm(QWidget *parent, const std::string &ditta, const std::string &lavoroDir);
    // The row chosen with "&Ritorna"; nullopt after "Ch&iudi".
    const std::optional<VoceCatalogo> &scelta() const { return m_scelta; }
    void RitornaClick();

private:
    std::vector<VoceCatalogo> m_voci;
    std::optional<VoceCatalogo> m_scelta;
    GrigliaSemplice *m_griglia;
};

} // namespace bpx::query
