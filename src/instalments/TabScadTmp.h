// TabScadTmp, the working table of the schedule editor: its layout, a row written and read back as a
// RigaScadenza, and the grid's model over it. The table has no index, so rows stay in the order they were
// added; amounts are the table's floats, shown with grouping and two decimals in a euro document.
#pragma once
#include "instalments/DocumentoScadenze.h"
#include "platform/tables/Table.h"
#include "platform/ui/TableModel.h"

#include <string>

namespace bpx {

tables::TableDef StrutturaTabScadTmp();
// Appends the row and posts it.
void AggiungiRigaTabScadTmp(tables::Table &tabella, const RigaScadenza &riga);
// The current row.
RigaScadenza LeggiRigaTabScadTmp(tables::Table &tabella);

// An amount as the editor shows it. Euro: "1.234,50" in the grid and the header, "1234.5" in the row
// editor, where the user types it; lire: the plain number.
std::string TestoImportoEditor(double valore, bool euro, bool modifica);

// The grid's model: the yes/no fields as check boxes; in a euro document the amounts as the header shows
// them and the firm's bank blank for 0.
class ModelloTabScadTmp : public ui::TableModel {
public:
    ModelloTabScadTmp(tables::Table *tabella, QObject *parent) : ui::TableModel(tabella, parent) {}
    bool euro = false;

    QVariant data(const QModelIndex &index, int role) const override;
};

} // namespace bpx
