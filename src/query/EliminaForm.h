// Removing a joined table from a query: the choice among the definition's added-table headers, and the
// removal itself, refused while another table joins to it or a condition names its fields.
#pragma once
#include "query/DialoghiQuery.h"
#include "query/DefinizioneQuery.h"

#include <QDialog>

#include <string>

class QComboBox;

namespace bpx::query {

class TEliminaForm : public DialogoQuery {
public:
    static constexpr const char *kCollegata =
        "Cancellazione Impossibile: la tabella da eliminare\nha un collegamento con una tabella presente nella query!";
    static constexpr const char *kConferma = "Elimino la tabella e gli elementi ad essa collegata?";

    TEliminaForm(QWidget *parent, const std::string &ditta, tables::Table &definizione);
    std::string scelta() const;

private:
    QComboBox *m_combo;
};

// Removes the added table whose header is `intestazione` with every row of its letter, after the link
// check and the confirmation; true when it was removed.
bool EliminaTabellaCollegata(tables::Table &definizione, const std::string &intestazione);

} // namespace bpx::query
