// dBASE tables through shapelib's DBF API. dBASE III has no memo inside the .DBF and names of at most
// 10 characters: memos and long texts are kept to their first 254 characters, names cut and numbered
// when two would be the same. The language byte says Windows-1252 (LDID 87).
#include "platform/formats/FileTabella.h"

#include "common/Cp1252.h"
#include "common/ItalianFormat.h"
#include "common/Text.h"

#include <shapefil.h>

#include <cstdio>
#include <filesystem>
#include <set>

namespace bpx::formats {

using tables::FieldDef;
using tables::FieldType;
using tables::Value;

namespace {

// Longest field name dBASE III accepts. NomeUnico cuts every name to it, and the numbered variants
// it makes stay within it too.
constexpr int kLunghezzaNome = 10;
// Widest character field written here. String fields are clamped to it and memo fields always get
// exactly this width.
constexpr int kLunghezzaTesto = 254;

// Returns a name of at most 10 Windows-1252 bytes that is not yet in usati, then records it there.
// Names are compared by their upper-case form. On a clash a counter replaces the tail of the cut
// name: CODICECLIENTE1 and CODICECLIENTE2 both cut to CODICECLIE, so the second becomes
// CODICECLI1, a third would try CODICECLI2, and so on. The cut comes after conversion, so the
// limit counts bytes in the file.
std::string NomeUnico(const std::string &nome, std::set<std::string> &usati) {
    std::string base = utf8ToCp1252(nome).substr(0, kLunghezzaNome);
    std::string scelto = base;
    for (int n = 1; usati.count(upper(scelto)); ++n) {
        const std::string numero = std::to_string(n);
        scelto = base.substr(0, kLunghezzaNome - numero.size()) + numero;
    }
    usati.insert(upper(scelto));
    return scelto;
}

// Text form of a value for character fields. Integers are written in decimal, doubles and dates go
// through formatFloat and formatDate, and a null gives an empty text.
std::string Testo(const Value &v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<long long>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return formatFloat(*d);
    if (auto g = std::get_if<Date>(&v)) return formatDate(*g);
    return {};
}

// Number for N, F and L fields. Integers widen to double and doubles pass through. Every other
// alternative, texts and dates included, gives 0.
double Numero(const Value &v) {
    if (auto i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    return 0;
}

} // namespace

namespace {

// Declares one DBF field per entry of campi, in order, then writes each row as one record. Column
// i of the file is always index i of a row, so the two loops must walk campi in the same order.
void Scrivi(const std::string &path, const std::vector<FieldDef> &campi, const std::vector<Riga> &righe) {
    DBFHandle h = DBFCreateEx(path.c_str(), "LDID/87");
    if (!h) throw FormatError("Impossibile creare la tabella dBASE " + path);
    // Closes the handle on every exit, including the throws below.
    struct Chiudi {
        DBFHandle h;
        ~Chiudi() { DBFClose(h); }
    } chiudi{h};

    std::set<std::string> usati;
    // Kind each field was declared as, indexed like campi. The record loop uses it to pick a
    // writer: N integer, F number with decimals, D date, L logical, C text (times and timestamps
    // included).
    std::vector<char> tipi;
    for (const FieldDef &f : campi) {
        const std::string nome = NomeUnico(f.name, usati);
        int esito = -1;
        char tipo = 'C';
        switch (f.type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        // Whole numbers go as N(11,0), which is wide enough for any 32-bit int with its sign.
        case FieldType::AutoInc: tipo = 'N'; esito = DBFAddNativeFieldType(h, nome.c_str(), 'N', 11, 0); break;
        case FieldType::Float:
        case FieldType::Currency:
        // Fractional numbers go as N(20,6). The local tipo F only tells the record loop to use the
        // double writer; the file itself still says N.
        case FieldType::Bcd: tipo = 'F'; esito = DBFAddNativeFieldType(h, nome.c_str(), 'N', 20, 6); break;
        case FieldType::Date: tipo = 'D'; esito = DBFAddNativeFieldType(h, nome.c_str(), 'D', 8, 0); break;
        case FieldType::Boolean: tipo = 'L'; esito = DBFAddNativeFieldType(h, nome.c_str(), 'L', 1, 0); break;
        // Times and timestamps stay text: 8 characters for a time, 19 for a date with its time.
        case FieldType::Time: esito = DBFAddNativeFieldType(h, nome.c_str(), 'C', 8, 0); break;
        case FieldType::DateTime: esito = DBFAddNativeFieldType(h, nome.c_str(), 'C', 19, 0); break;
        case FieldType::String:
            // A declared size of 0 or less still gives a one-character field; anything above 254
            // is cut to 254.
            esito = DBFAddNativeFieldType(h, nome.c_str(), 'C', std::clamp(f.size, 1, kLunghezzaTesto), 0);
            break;
        case FieldType::Memo: esito = DBFAddNativeFieldType(h, nome.c_str(), 'C', kLunghezzaTesto, 0); break;
        }
        // A negative result means shapelib refused the field. The message uses the name as given,
        // not the cut one.
        if (esito < 0) throw FormatError("Impossibile creare il campo " + f.name + " della tabella dBASE " + path);
        tipi.push_back(tipo);
    }

    int record = 0;
    for (const Riga &r : righe) {
        for (size_t i = 0; i < campi.size(); ++i) {
            // A row shorter than campi leaves its remaining fields null.
            const Value v = i < r.size() ? r[i] : Value();
            const int c = static_cast<int>(i);
            int ok = 0;
            if (std::holds_alternative<std::monostate>(v)) {
                ok = DBFWriteNULLAttribute(h, record, c);
            } else if (tipi[i] == 'N') {
                // The cast truncates toward zero, and a text in an N field writes 0.
                ok = DBFWriteIntegerAttribute(h, record, c, static_cast<int>(Numero(v)));
            } else if (tipi[i] == 'F') {
                ok = DBFWriteDoubleAttribute(h, record, c, Numero(v));
            } else if (tipi[i] == 'D') {
                auto d = std::get_if<Date>(&v);
                char b[16] = "";
                // An empty date, or a value that is not a date, leaves b empty and the field null.
                // 1 March 2024 becomes 20240301.
                if (d && !d->isEmpty()) std::snprintf(b, sizeof b, "%04d%02d%02d", d->year(), d->month(), d->day());
                ok = b[0] ? DBFWriteAttributeDirectly(h, record, c, b) : DBFWriteNULLAttribute(h, record, c);
            } else if (tipi[i] == 'L') {
                // Any non-zero number is true. A text or a date reads as 0 and so gives F.
                ok = DBFWriteLogicalAttribute(h, record, c, Numero(v) != 0 ? 'T' : 'F');
            } else {
                std::string t = utf8ToCp1252(Testo(v));
                // shapelib would refuse a text longer than its field: the cut one is what dBASE keeps
                int larghezza = kLunghezzaTesto;
                // Reads the width this column was declared with, so a String of size 20 is cut at
                // 20 and a memo at 254. The cut counts bytes of the already converted text.
                DBFGetFieldInfo(h, c, nullptr, &larghezza, nullptr);
                if (static_cast<int>(t.size()) > larghezza) t.resize(static_cast<size_t>(larghezza));
                ok = DBFWriteStringAttribute(h, record, c, t.c_str());
            }
            // Records are counted from 1 in the message, so a failure on the first row reports
            // record 1.
            if (!ok) throw FormatError("Errore di scrittura nella tabella dBASE " + path + " al record " +
                                       std::to_string(record + 1));
        }
        ++record;
    }
}

} // namespace

void ScriviDbf(const std::string &path, const std::vector<FieldDef> &campi, const std::vector<Riga> &righe) {
    // shapelib names the file itself: the extension it was given becomes ".dbf"
    const std::filesystem::path scritto = std::filesystem::path(path).replace_extension(".dbf");
    std::error_code ec;
    // Clears both the requested name and the .dbf one, so the rename below meets no old file. A
    // missing file is not an error here.
    std::filesystem::remove(path, ec);
    std::filesystem::remove(scritto, ec);
    Scrivi(path, campi, righe);
    // The rename is needed only when path had another extension, or none. For out.tab the data
    // lands in out.dbf and is then renamed to out.tab.
    if (scritto != std::filesystem::path(path)) {
        std::filesystem::rename(scritto, path, ec);
        if (ec) throw FormatError("Impossibile creare la tabella dBASE " + path + ": " + ec.message());
    }
}

} // namespace bpx::formats
