// The schedule editor's working table and its grid model. CodiceInterno is kept but not shown: it names the
// stored row a row came from, so that the saving keeps its code.
#include "instalments/TabScadTmp.h"

#include "common/ItalianFormat.h"

namespace bpx {

// Nine fields, in the order AggiungiRigaTabScadTmp writes them and LeggiRigaTabScadTmp reads them
// back; the three yes/no flags are SmallInt, so the grid model can tell them apart by their text
// "0" or empty.
tables::TableDef StrutturaTabScadTmp() {
    using tables::FieldType;
    tables::TableDef d;
    d.fields = {{"NRata", FieldType::SmallInt},     {"DataScadenza", FieldType::Date},
                {"Importo", FieldType::Float},      {"EmessaRichPagamento", FieldType::SmallInt},
                {"Pagato", FieldType::SmallInt},    {"Note", FieldType::Memo},
                {"Contabilizzato", FieldType::SmallInt}, {"CodiceNSBanca", FieldType::SmallInt},
                {"CodiceInterno", FieldType::Float}};
    return d;   // no index: rows stay in the order they were added
}

// Each call adds the row after the existing ones and posts it at once, so the row is stored before
// the function returns.
void AggiungiRigaTabScadTmp(tables::Table &t, const RigaScadenza &r) {
    t.append();
    t.fieldByName("NRata").setInteger(r.NRata);
    // An empty due date leaves the field unset instead of writing an empty date into it.
    if (!r.DataScadenza.isEmpty()) t.fieldByName("DataScadenza").setDate(r.DataScadenza);
    t.fieldByName("Importo").setFloat(r.Importo);
    t.fieldByName("EmessaRichPagamento").setInteger(r.EmessaRichPagamento);
    t.fieldByName("Pagato").setInteger(r.Pagato);
    t.fieldByName("Note").setString(r.Note);
    t.fieldByName("Contabilizzato").setInteger(r.Contabilizzato);
    t.fieldByName("CodiceNSBanca").setInteger(r.CodiceNSBanca);
    t.fieldByName("CodiceInterno").setFloat(r.CodiceInterno);
    t.post();
}

// Reads the row under the cursor without moving it; the integer fields are narrowed to int for
// RigaScadenza.
RigaScadenza LeggiRigaTabScadTmp(tables::Table &t) {
    RigaScadenza r;
    r.NRata = static_cast<int>(t.fieldByName("NRata").asInteger());
    r.DataScadenza = t.fieldByName("DataScadenza").asDate();
    r.Importo = t.fieldByName("Importo").asFloat();
    r.EmessaRichPagamento = static_cast<int>(t.fieldByName("EmessaRichPagamento").asInteger());
    r.Pagato = static_cast<int>(t.fieldByName("Pagato").asInteger());
    r.Note = t.fieldByName("Note").asString();
    r.Contabilizzato = static_cast<int>(t.fieldByName("Contabilizzato").asInteger());
    r.CodiceNSBanca = static_cast<int>(t.fieldByName("CodiceNSBanca").asInteger());
    r.CodiceInterno = t.fieldByName("CodiceInterno").asFloat();
    return r;
}

// Lire skip the patterns and use formatFloat; in euro, modifica chooses between the editor pattern
// "0.##" (no grouping, at most two decimals) and the grid pattern ",0.00" (grouping, always two
// decimals).
std::string TestoImportoEditor(double valore, bool euro, bool modifica) {
    if (!euro) return formatFloat(valore);
    return modifica ? formatNumber(valore, "0.##") : formatNumber(valore, ",0.00");
}

// The column's field name decides the treatment; every other field and role falls through to the
// base model's value.
QVariant ModelloTabScadTmp::data(const QModelIndex &index, int role) const {
    const std::string campo = fieldOfColumn(index.column());
    // The yes/no fields read as the boxes of the editor above, not as 0 and 1.
    if (campo == "EmessaRichPagamento" || campo == "Pagato" || campo == "Contabilizzato") {
        // The check state is derived from the base display text: empty or "0" is unchecked, and
        // any other value is checked.
        if (role == Qt::CheckStateRole) {
            const QString testo = ui::TableModel::data(index, Qt::DisplayRole).toString();
            return static_cast<int>(testo.isEmpty() || testo == "0" ? Qt::Unchecked : Qt::Checked);
        }
        // The display text is blanked, so the cell shows only the box and not the number.
        if (role == Qt::DisplayRole) return QString();
    }
    QVariant valore = ui::TableModel::data(index, role);
    // Lire documents, other roles and invalid indexes get the base value unchanged.
    if (!euro || role != Qt::DisplayRole || !index.isValid()) return valore;
    const std::string testo = valore.toString().toStdString();
    if (campo == "Importo") {
        // The amount text is parsed back into a number and reformatted with grouping; text that
        // does not parse is shown as it is.
        if (const auto n = parseNumber(testo)) return QString::fromStdString(TestoImportoEditor(*n, true, false));
    } else if (campo == "CodiceNSBanca") {
        // A firm's bank code of 0 is shown as an empty cell in euro documents.
        if (testo == "0") return QString();
    }
    return valore;
}

} // namespace bpx
