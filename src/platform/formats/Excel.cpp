// Excel workbooks through libxlsxwriter: one sheet "Risposta", the field names in bold on the first row,
// then one row per record. A date's serial number in Excel counts from 30/12/1899 like the table
// engine's day numbers (for every date after February 1900), so it is written as it is with a date format.
#include "platform/formats/FileTabella.h"

#include <xlsxwriter.h>

#include <filesystem>

namespace bpx::formats {

using tables::FieldDef;
using tables::FieldType;
using tables::Value;

// Builds the workbook through libxlsxwriter and finishes it only at workbook_close, so file errors
// surface there. An old file at path is removed first.
void ScriviExcel(const std::string &path, const std::vector<FieldDef> &campi, const std::vector<Riga> &righe) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    lxw_workbook *libro = workbook_new(path.c_str());
    if (!libro) throw FormatError("Impossibile creare il file Excel " + path);
    lxw_worksheet *foglio = workbook_add_worksheet(libro, "Risposta");
    lxw_format *grassetto = workbook_add_format(libro);
    format_set_bold(grassetto);
    lxw_format *data = workbook_add_format(libro);
    format_set_num_format(data, "dd/mm/yyyy");
    lxw_format *ora = workbook_add_format(libro);
    format_set_num_format(ora, "hh:mm:ss");

    for (size_t c = 0; c < campi.size(); ++c) {
        worksheet_write_string(foglio, 0, static_cast<lxw_col_t>(c), campi[c].name.c_str(), grassetto);
        // Column width in characters. A String keeps its declared size, held between 8 and 60
        // (size 100 gives 60); memos get 40 and every other type 12.
        const int larghezza = campi[c].type == FieldType::String ? std::clamp(campi[c].size, 8, 60)
                              : campi[c].type == FieldType::Memo  ? 40
                                                                  : 12;
        worksheet_set_column(foglio, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), larghezza, nullptr);
    }
    lxw_row_t riga = 1;
    for (const Riga &r : righe) {
        // Cells past the end of a short row stay blank, as do nulls, empty dates and empty texts.
        for (size_t c = 0; c < campi.size() && c < r.size(); ++c) {
            const Value &v = r[c];
            const auto col = static_cast<lxw_col_t>(c);
            const FieldType tipo = campi[c].type;
            if (auto i = std::get_if<long long>(&v)) {
                // Booleans arrive as integers and go out as TRUE/FALSE cells; any non-zero value
                // is true.
                if (tipo == FieldType::Boolean) worksheet_write_boolean(foglio, riga, col, *i != 0, nullptr);
                else worksheet_write_number(foglio, riga, col, static_cast<double>(*i), nullptr);
            } else if (auto d = std::get_if<double>(&v)) {
                worksheet_write_number(foglio, riga, col, *d, nullptr);
            } else if (auto g = std::get_if<Date>(&v)) {
                // The engine's day number is written unchanged as the cell's number, shown with
                // the dd/mm/yyyy format.
                if (!g->isEmpty()) worksheet_write_number(foglio, riga, col, g->dayNumber(), data);
            } else if (auto s = std::get_if<std::string>(&v)) {
                // A time text becomes a fraction of a day: 12:30:00 gives (12*3600+30*60)/86400 =
                // 0.520833, shown as hh:mm:ss. Missing seconds count as 0, and a non-empty time
                // text shorter than 5 characters goes out as plain text.
                if (tipo == FieldType::Time && s->size() >= 5) {
                    int h = 0, m = 0, sec = 0;
                    std::sscanf(s->c_str(), "%d:%d:%d", &h, &m, &sec);
                    worksheet_write_number(foglio, riga, col, (h * 3600 + m * 60 + sec) / 86400.0, ora);
                } else if (!s->empty()) {
                    worksheet_write_string(foglio, riga, col, s->c_str(), nullptr);
                }
            }
        }
        ++riga;
    }
    // The file is complete only after this call. A failure here becomes a FormatError carrying
    // libxlsxwriter's message.
    const lxw_error esito = workbook_close(libro);
    if (esito != LXW_NO_ERROR)
        throw FormatError("Errore di scrittura del file Excel " + path + ": " + lxw_strerror(esito));
}

} // namespace bpx::formats
