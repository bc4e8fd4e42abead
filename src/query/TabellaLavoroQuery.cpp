/*
 * Holds one working table for a dialog's lifetime. The constructor takes it through
 * PrendiTabellaLavoro and empties it with Riscrivi, Riscrivi replaces its records, and the
 * destructor returns it with RilasciaTabella under the base name.
 */
#include "query/TabellaLavoroQuery.h"

#include "common/Paths.h"
#include "settings/TabelleLavoro.h"

namespace bpx::query {

using tables::Table;

TabellaLavoroQuery::TabellaLavoroQuery(const std::string &dir, const char *file, const tables::TableDef &def)
    : m_tabella(PrendiTabellaLavoro(dir, file, def)), m_base(file) {
    Riscrivi({});
}

// Failures are swallowed so that no exception leaves the destructor.
TabellaLavoroQuery::~TabellaLavoroQuery() {
    try {
        RilasciaTabella(*m_tabella, m_base);
    } catch (const std::exception &) {
        // a copy left behind is emptied by the next dialog that takes its name
    }
}

void TabellaLavoroQuery::Riscrivi(const std::vector<std::vector<tables::Value>> &righe) {
    m_tabella->first();
    while (!m_tabella->isEmpty()) m_tabella->deleteRecord();
    for (const auto &riga : righe) {
        m_tabella->append();
        for (size_t i = 0; i < riga.size(); ++i) m_tabella->field(static_cast<int>(i)).setValue(riga[i]);
        m_tabella->post();
    }
}

} // namespace bpx::query
