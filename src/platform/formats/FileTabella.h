// Tables in the file formats of other programs: Paradox (through pxlib, with the memos in the .MB file
// beside the .DB), dBASE (through shapelib's DBF API) and Excel workbooks (through libxlsxwriter). The
// query tool exports its answers with them and `bpx import-paradox` reads the product's old tables.
// Values travel as the table engine's: dates as day numbers, texts as UTF-8 (Windows-1252 inside the
// Paradox and dBASE files, as the product's programs read them).
#pragma once
#include "common/Errors.h"
#include "platform/tables/Table.h"

#include <functional>
#include <string>
#include <vector>

namespace bpx::formats {

// A file of another program that cannot be written or read; the text names the file.
struct FormatError : Error {
    using Error::Error;
};

using Riga = std::vector<tables::Value>;

// A table read whole: its structure (primary index on its first key fields) and its rows in file order.
struct TabellaLetta {
    tables::TableDef definizione;
    std::vector<Riga> righe;
};

// Writes a Paradox 7 table at path (NAME.DB; NAME.MB when it has memos), replacing one that is there.
// Texts longer than 255 characters and memo fields go as memos; the first `chiavi` fields make the
// primary index. Field names are cut to 25 characters, as Paradox allows.
void ScriviParadox(const std::string &path, const std::vector<tables::FieldDef> &campi, const std::vector<Riga> &righe,
                   int chiavi = 0);
// Reads a Paradox table (3.0 to 7), its memos from the .MB file beside it when there is one.
TabellaLetta LeggiParadox(const std::string &path);

// Writes a dBASE III table at path (NAME.DBF), replacing one that is there. Field names are cut to 10
// characters (made unique), texts and memos to 254; numbers as N(20,6) or N(11,0), dates as D, booleans
// as L, times as text.
void ScriviDbf(const std::string &path, const std::vector<tables::FieldDef> &campi, const std::vector<Riga> &righe);

// Writes an Excel workbook with one sheet: a header row with the field names, then one row per record
// with typed cells (numbers as numbers, dates as dates "dd/mm/yyyy", booleans as booleans, texts as texts).
void ScriviExcel(const std::string &path, const std::vector<tables::FieldDef> &campi, const std::vector<Riga> &righe);

// The conversion of a folder tree of Paradox tables into the table engine's files: each Paradox NAME.DB
// (with its .MB memos) becomes a table NAME.DB of the engine with the same fields, types, sizes, primary
// index and records; the original files stay beside it renamed NAME.DB.paradox, NAME.MB.paradox, ... A
// table that cannot be converted is left as it was. Secondary indexes are not carried (the product's
// windows create the ones they need).
struct TabellaConvertita {
    std::string percorso;     // the table's file
    long long record = 0;
    int campi = 0;
    std::vector<std::string> chiave;
    std::string errore;       // empty when converted
};
std::vector<TabellaConvertita> ImportaParadox(const std::string &cartella,
                                              const std::function<void(const TabellaConvertita &)> &avanzamento = {});

} // namespace bpx::formats
