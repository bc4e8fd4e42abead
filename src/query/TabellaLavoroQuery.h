// The working tables of the query tool's dialogs: taken through the free-table rule (a busy name gives
// a numbered copy), created unless found free, and given back (a numbered copy deleted) when the
// dialog that holds them goes.
#pragma once
#include "query/DefinizioneQuery.h"

#include <memory>
#include <string>
#include <vector>

namespace bpx::query {

// A working table held for the life of a dialog, emptied when taken.
class TabellaLavoroQuery {
public:
    TabellaLavoroQuery(const std::string &dir, const char *file, const tables::TableDef &def);
    ~TabellaLavoroQuery();
    TabellaLavoroQuery(const TabellaLavoroQuery &) = delete;
    TabellaLavoroQuery &operator=(const TabellaLavoroQuery &) = delete;

    tables::Table &operator*() { return *m_tabella; }
    tables::Table *operator->() { return m_tabella.get(); }
    // Replaces every record by the rows given, field by field in order.
    void Riscrivi(const std::vector<std::vector<tables::Value>> &righe);

private:
    std::unique_ptr<tables::Table> m_tabella;
    std::string m_base;
};

} // namespace bpx::query
