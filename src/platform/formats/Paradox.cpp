// Paradox tables through pxlib. Paradox counts dates from 01/01/0001 (day 1), times in milliseconds
// since midnight and timestamps in milliseconds since that same day 1; the table engine counts days from
// 30/12/1899. Texts are stored in the table's code page: written as Windows-1252 (code page 1252 in the
// header), read in whatever page the header names.
#include "platform/formats/FileTabella.h"

#include "common/Cp1252.h"
#include "common/Paths.h"

// pxlib's header declares its functions without C linkage
extern "C" {
#include <paradox.h>
}

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace bpx::formats {

using tables::FieldDef;
using tables::FieldType;
using tables::Value;

namespace {

constexpr int kLunghezzaNome = 25;    // longest field name of Paradox
constexpr int kMemoInTabella = 10;    // characters of a memo kept in the record, before the .MB pointer

// Boots pxlib once per process, whichever thread needs a document first. Documento calls it before
// every PX_new3.
void Avvia() {
    static std::once_flag fatto;
    std::call_once(fatto, [] { PX_boot(); });
}

// Holds the first message pxlib reports for one document.
struct Errore {
    std::string testo;
};

// Error handler given to PX_new3, with the document's Errore as its data. Only the first non-null
// message is kept; later ones are dropped.
void GestoreErrori(pxdoc_t *, int, const char *msg, void *dati) {
    auto *e = static_cast<Errore *>(dati);
    if (e->testo.empty() && msg) e->testo = msg;
}

// A pxlib document freed on every path.
class Documento {
public:
    // Creates the pxlib document with GestoreErrori as error handler and m_errore as its data, so
    // errore() can add pxlib's own message to ours.
    Documento() {
        Avvia();
        m_doc = PX_new3(GestoreErrori, nullptr, nullptr, nullptr, &m_errore);
        if (!m_doc) throw FormatError("Memoria insufficiente per la libreria Paradox");
    }
    // PX_close runs only once the owner has reported a created or opened file through aperto().
    // PX_delete runs in every case.
    ~Documento() {
        if (m_aperto) PX_close(m_doc);
        PX_delete(m_doc);
    }
    Documento(const Documento &) = delete;
    Documento &operator=(const Documento &) = delete;
    pxdoc_t *get() { return m_doc; }
    void aperto() { m_aperto = true; }
    // Returns the given text alone, or followed by ": " and pxlib's first message when one was
    // reported.
    std::string errore(const std::string &testo) const {
        return m_errore.testo.empty() ? testo : testo + ": " + m_errore.testo;
    }

private:
    pxdoc_t *m_doc = nullptr;
    bool m_aperto = false;
    Errore m_errore;
};

// Offset between the engine's day numbers and Paradox's. Adding it turns an engine day into a
// Paradox day, and subtracting it goes back. The result is Paradox's day number for the engine's
// day 0, 30/12/1899.
long GiornoZeroParadox() { return PX_GregorianToSdn(1899, 12, 30) - 1721425; }

// Converts bytes in the table's code page to UTF-8. Page 0 (none named) and 1252 use the built-in
// Windows-1252 conversion; other pages go through iconv as "CP<n>", for example 850 as CP850. If
// iconv does not know the page or fails on the bytes, they are read as Windows-1252, so a text is
// never dropped.
std::string DaCodepage(const char *dati, size_t lunghezza, int codepage) {
    const std::string grezzo(dati, lunghezza);
    if (codepage == 0 || codepage == 1252) return cp1252ToUtf8(grezzo);
    iconv_t cd = iconv_open("UTF-8", ("CP" + std::to_string(codepage)).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return cp1252ToUtf8(grezzo);
    // Four UTF-8 bytes per input byte covers any character, plus a little slack.
    std::string uscita(lunghezza * 4 + 4, '\0');
    char *in = const_cast<char *>(grezzo.data());
    size_t restanti = grezzo.size(), liberi = uscita.size();
    char *out = uscita.data();
    const size_t esito = iconv(cd, &in, &restanti, &out, &liberi);
    iconv_close(cd);
    if (esito == static_cast<size_t>(-1)) return cp1252ToUtf8(grezzo);
    // liberi is the space iconv left unused; dropping it keeps only the converted bytes.
    uscita.resize(uscita.size() - liberi);
    return uscita;
}

// Paradox field type for one of ours. A String longer than 255 becomes a memo, since an alpha
// field holds at most 255 characters.
char TipoParadox(const FieldDef &f) {
    switch (f.type) {
    case FieldType::String: return f.size > 255 ? pxfMemoBLOb : pxfAlpha;
    case FieldType::SmallInt: return pxfShort;
    case FieldType::Integer: return pxfLong;
    case FieldType::AutoInc: return pxfLong;   // the values of the answer are kept as they are
    case FieldType::Float:
    case FieldType::Bcd: return pxfNumber;
    case FieldType::Currency: return pxfCurrency;
    case FieldType::Date: return pxfDate;
    case FieldType::Time: return pxfTime;
    case FieldType::DateTime: return pxfTimestamp;
    case FieldType::Memo: return pxfMemoBLOb;
    case FieldType::Boolean: return pxfLogical;
    }
    return pxfAlpha;
}

// Bytes the field takes in the record. A memo takes 20: a leader of kMemoInTabella characters plus
// the 10-byte pointer into the .MB. Number, currency and timestamp fields take 8.
int LunghezzaParadox(char tipo, const FieldDef &f) {
    switch (tipo) {
    case pxfAlpha: return std::clamp(f.size, 1, 255);
    case pxfShort: return 2;
    case pxfLogical: return 1;
    case pxfLong:
    case pxfDate:
    case pxfTime: return 4;
    case pxfMemoBLOb: return kMemoInTabella + 10;
    default: return 8;
    }
}

// "HH:MM:SS" -> milliseconds since midnight.
long Millisecondi(const std::string &testo) {
    // Seconds may be missing: "08:15" gives 29700000. Fewer than two numbers returns -1, which
    // callers treat as no time.
    int h = 0, m = 0, s = 0;
    if (std::sscanf(testo.c_str(), "%d:%d:%d", &h, &m, &s) < 2) return -1;
    return ((h * 60L + m) * 60L + s) * 1000L;
}

// Text for alpha and memo fields. Integers are written in decimal, doubles through std::to_string
// with six decimals (2.5 gives 2.500000), and dates and nulls give nothing.
std::string NumeroComeTesto(const Value &v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<long long>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return std::to_string(*d);
    return {};
}

// Number for numeric, logical and date-like fields. A date gives its engine day number and a text
// gives 0.
double ComeNumero(const Value &v) {
    if (auto i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto g = std::get_if<Date>(&v)) return g->dayNumber();
    return 0;
}

// Fills one pxlib value from one of ours; false leaves it empty.
bool Imposta(pxval_t *p, char tipo, const Value &v, std::string &appoggio) {
    // A null leaves p as it is, and the caller marks the field null.
    if (std::holds_alternative<std::monostate>(v)) return false;
    p->type = tipo;
    switch (tipo) {
    case pxfAlpha:
    case pxfMemoBLOb: {
        // Text is stored as Windows-1252, matching the code page ScriviParadox sets in the header.
        appoggio = utf8ToCp1252(NumeroComeTesto(v).empty() && std::holds_alternative<Date>(v)
                                    ? std::string()
                                    : NumeroComeTesto(v));
        // An alpha field is cut to 255 bytes after conversion; a memo keeps its whole text.
        if (tipo == pxfAlpha && appoggio.size() > 255) appoggio.resize(255);
        // An empty text is written as null.
        if (appoggio.empty()) return false;
        // p points into appoggio, so the caller's buffer for this column must outlive
        // PX_insert_record.
        p->value.str.val = appoggio.data();
        p->value.str.len = static_cast<int>(appoggio.size());
        return true;
    }
    case pxfShort:
    case pxfLong:
    // The cast truncates toward zero; a logical takes the number as it is.
    case pxfLogical: p->value.lval = static_cast<long>(ComeNumero(v)); return true;
    case pxfDate: {
        auto d = std::get_if<Date>(&v);
        if (!d || d->isEmpty()) return false;
        // For example, engine day 0 (30/12/1899) becomes GiornoZeroParadox() itself.
        p->value.lval = d->dayNumber() + GiornoZeroParadox();
        return true;
    }
    case pxfTime: {
        auto s = std::get_if<std::string>(&v);
        // A time must be text; one that does not parse leaves the field null.
        const long ms = s ? Millisecondi(*s) : -1;
        if (ms < 0) return false;
        p->value.lval = ms;
        return true;
    }
    case pxfTimestamp: {
        auto s = std::get_if<std::string>(&v);
        if (!s) return false;
        // Expects YYYY-MM-DD HH:MM:SS. The first 10 characters are the date and whatever follows
        // character 11 is the time. A bad date leaves the field null, while a bad or absent time
        // counts as midnight.
        const auto giorno = Date::parseIso(s->substr(0, 10));
        if (!giorno) return false;
        const long ms = s->size() > 11 ? std::max(Millisecondi(s->substr(11)), 0L) : 0L;
        // Milliseconds since Paradox's day 1, kept in a double: the Paradox day number times
        // 86400000, plus the time of day.
        p->value.dval = (giorno->dayNumber() + GiornoZeroParadox()) * 86400000.0 + ms;
        return true;
    }
    // Number, currency and BCD fields go out as a double.
    default: p->value.dval = ComeNumero(v); return true;
    }
}

// The memos of a Paradox table, read from the .MB file by the pointer at the end of each memo field
// (pxlib's own blob reader fails on the files it writes). A block is 4 KB; a pointer holds the block's
// file offset with, in its low byte, 0xFF for a block of one memo (header of 9 bytes) or the memo's
// slot in a block shared by small ones (a table of 5-byte entries at 12: offset / 16, ...).
class LettoreMemo {
public:
    // Loads the whole .MB file into m_dati. An empty path, for a table with no .MB, leaves m_dati
    // empty, so any memo that needs the file ends in Rovinato.
    explicit LettoreMemo(const std::string &path) : m_path(path) {
        if (path.empty()) return;
        std::FILE *f = std::fopen(path.c_str(), "rb");
        if (!f) throw FormatError("Impossibile leggere il file dei memo " + path);
        char b[65536];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) m_dati.append(b, n);
        std::fclose(f);
    }

    // The text of a memo field from its bytes in the record (leader, then the 10-byte pointer).
    std::string Leggi(const unsigned char *campo, int lunghezza) const {
        // The leader bytes carry the start of the memo inside the record. The last 10 bytes are a
        // 4-byte pointer and a 4-byte size, both little-endian, followed by 2 bytes not read here.
        const int leader = lunghezza - 10;
        const unsigned char *p = campo + leader;
        const unsigned long puntatore = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
        const unsigned long dimensione = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<unsigned long>(p[7]) << 24);
        if (dimensione == 0) return {};
        // A memo that fits in the leader, with no block in its pointer, is read from the record
        // itself.
        if (dimensione <= static_cast<unsigned long>(leader) && (puntatore & 0xFFFFFF00UL) == 0)
            return std::string(reinterpret_cast<const char *>(campo), dimensione);
        // blocco is the file offset with the low byte cleared; indice is that low byte.
        const unsigned long blocco = puntatore & 0xFFFFFF00UL, indice = puntatore & 0xFF;
        unsigned long inizio = 0;
        if (indice == 0xFF) {
            inizio = blocco + 9;
        } else {
            // Slot 2 of the block at 8192 has its entry at 8192+12+2*5 = 8214. The first byte of
            // that entry, times 16, is the memo's offset inside the block.
            const unsigned long voce = blocco + 12 + indice * 5;
            if (voce >= m_dati.size()) Rovinato();
            inizio = blocco + static_cast<unsigned char>(m_dati[voce]) * 16UL;
        }
        // Refuses to read past the end of the file, or from no file at all.
        if (m_dati.empty() || inizio + dimensione > m_dati.size()) Rovinato();
        return m_dati.substr(inizio, dimensione);
    }

private:
    [[noreturn]] void Rovinato() const {
        throw FormatError(m_path.empty() ? std::string("Manca il file dei memo (.MB) della tabella Paradox")
                                         : "Il file dei memo " + m_path + " è danneggiato");
    }
    std::string m_path;
    std::string m_dati;
};

// Milliseconds since midnight as HH:MM:SS, dropping the milliseconds: 29700000 gives 08:15:00.
std::string TestoOra(long ms) {
    char b[16];
    std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
    return b;
}

} // namespace

// Removes any old .DB, .MB and .PX, then declares the fields. The file gets a primary index only
// when chiavi > 0. Header values are set next, and the rows are inserted in their given order.
void ScriviParadox(const std::string &path, const std::vector<FieldDef> &campi, const std::vector<Riga> &righe,
                   int chiavi) {
    if (campi.empty()) throw FormatError("Impossibile creare la tabella " + path + ": nessun campo");
    std::filesystem::path p(path);
    const std::filesystem::path blob = std::filesystem::path(p).replace_extension(".MB");
    std::error_code ec;
    std::filesystem::remove(p, ec);
    std::filesystem::remove(blob, ec);
    std::filesystem::remove(std::filesystem::path(p).replace_extension(".PX"), ec);

    Documento doc;
    pxdoc_t *px = doc.get();
    // The field array is allocated through the document's own allocator, as the names are through
    // PX_strdup.
    auto *f = static_cast<pxfield_t *>(px->malloc(px, campi.size() * sizeof(pxfield_t), "campi"));
    std::vector<char> tipi;
    bool memo = false;
    for (size_t i = 0; i < campi.size(); ++i) {
        const char tipo = TipoParadox(campi[i]);
        tipi.push_back(tipo);
        memo = memo || tipo == pxfMemoBLOb;
        // The name is cut after conversion, so the 25-character limit counts Windows-1252 bytes.
        const std::string nome = utf8ToCp1252(campi[i].name).substr(0, kLunghezzaNome);
        f[i].px_fname = PX_strdup(px, nome.c_str());
        f[i].px_ftype = tipo;
        f[i].px_flen = LunghezzaParadox(tipo, campi[i]);
        f[i].px_fdc = 0;
    }
    // PX_create_file leaves the document open on the new file; aperto() then lets Documento close
    // it on every later throw.
    if (PX_create_file(px, f, static_cast<int>(campi.size()), path.c_str(), chiavi > 0 ? pxfFileTypIndexDB
                                                                                       : pxfFileTypNonIndexDB) < 0)
        throw FormatError(doc.errore("Impossibile creare la tabella Paradox " + path));
    doc.aperto();
    // numprimkeys makes the first chiavi fields the primary key.
    if (chiavi > 0) PX_set_value(px, "numprimkeys", static_cast<float>(chiavi));
    PX_set_value(px, "codepage", 1252);
    PX_set_parameter(px, "tablename", p.stem().string().c_str());
    // The .MB file is attached only when at least one field became a memo.
    if (memo && PX_set_blob_file(px, blob.string().c_str()) < 0)
        throw FormatError(doc.errore("Impossibile creare il file dei memo " + blob.string()));

    // These buffers are reused for every row: valori[i] is rebuilt each time, and its text points
    // into appoggi[i].
    std::vector<pxval_t> valori(campi.size());
    std::vector<pxval_t *> puntatori(campi.size());
    std::vector<std::string> appoggi(campi.size());
    for (const Riga &r : righe) {
        for (size_t i = 0; i < campi.size(); ++i) {
            valori[i] = pxval_t{};
            valori[i].type = tipi[i];
            // Imposta returning false sets isnull to 1. A row shorter than campi gets nulls for
            // the remaining fields.
            valori[i].isnull = Imposta(&valori[i], tipi[i], i < r.size() ? r[i] : Value(), appoggi[i]) ? 0 : 1;
            puntatori[i] = &valori[i];
        }
        if (PX_insert_record(px, puntatori.data()) < 0)
            throw FormatError(doc.errore("Errore di scrittura nella tabella Paradox " + path));
    }
}

// Opens the table and maps each pxlib field to one of ours. Each record is read twice: once as raw
// bytes, for the empty-field test and the memo pointers, and once as pxlib's decoded values for
// everything else.
TabellaLetta LeggiParadox(const std::string &path) {
    Documento doc;
    pxdoc_t *px = doc.get();
    if (PX_open_file(px, path.c_str()) < 0) throw FormatError(doc.errore("Impossibile leggere la tabella Paradox " + path));
    doc.aperto();
    pxhead_t *testa = px->px_head;
    const int codepage = testa->px_doscodepage;
    std::string blob;
    // Looks for the .MB under each case of its extension, so a case-sensitive file system still
    // finds it. If none is found, LettoreMemo gets an empty path.
    for (const char *estensione : {".MB", ".mb", ".Mb", ".mB"}) {
        const std::string file = std::filesystem::path(path).replace_extension(estensione).string();
        if (fileExists(file)) {
            blob = file;
            break;
        }
    }
    LettoreMemo memo(blob);
    TabellaLetta t;
    const int n = PX_get_num_fields(px);
    std::vector<int> colonne;   // pxlib's field of each of ours
    for (int i = 0; i < n; ++i) {
        const pxfield_t *f = PX_get_field(px, i);
        FieldDef d;
        d.name = DaCodepage(f->px_fname, std::strlen(f->px_fname), codepage);
        switch (f->px_ftype) {
        case pxfAlpha: d.type = FieldType::String; d.size = f->px_flen; break;
        case pxfDate: d.type = FieldType::Date; break;
        case pxfShort: d.type = FieldType::SmallInt; break;
        case pxfLong: d.type = FieldType::Integer; break;
        case pxfCurrency: d.type = FieldType::Currency; break;
        case pxfNumber: d.type = FieldType::Float; break;
        case pxfLogical: d.type = FieldType::Boolean; break;
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb: d.type = FieldType::Memo; break;
        case pxfTime: d.type = FieldType::Time; break;
        case pxfTimestamp: d.type = FieldType::DateTime; break;
        case pxfAutoInc: d.type = FieldType::AutoInc; break;
        case pxfBCD: d.type = FieldType::Bcd; break;
        // Image, OLE, byte and other binary types stop the whole read.
        default:
            throw FormatError("La tabella Paradox " + path + " ha il campo " + d.name +
                              " di un tipo binario (immagine, OLE, byte) che le tabelle locali non contengono");
        }
        t.definizione.fields.push_back(d);
        colonne.push_back(i);
    }
    // The key is the first px_primarykeyfields fields, capped at the number of fields.
    for (int k = 0; k < testa->px_primarykeyfields && k < n; ++k)
        t.definizione.primaryKey.push_back(t.definizione.fields[static_cast<size_t>(k)].name);

    // Byte offset of each field in the raw record, summing the declared lengths in order: fields
    // of 4, 20 and 8 bytes start at 0, 4 and 24.
    std::vector<int> scostamenti;
    int scostamento = 0;
    for (int i = 0; i < n; ++i) {
        scostamenti.push_back(scostamento);
        scostamento += PX_get_field(px, i)->px_flen;
    }
    // Sized for the larger of pxlib's record size and the summed lengths, plus slack.
    std::vector<char> grezzo(static_cast<size_t>(std::max(PX_get_recordsize(px), scostamento)) + 16);
    const int record = PX_get_num_records(px);
    for (int r = 0; r < record; ++r) {
        // Paradox marks an empty field with all its bytes zero; pxlib does not say so for every type
        if (!PX_get_record(px, r, grezzo.data()))
            throw FormatError(doc.errore("Errore di lettura del record " + std::to_string(r + 1) + " della tabella " + path));
        // A field whose bytes are all zero counts as empty, whatever pxlib decoded for it.
        const auto vuoto = [&](int i) {
            const char *b = grezzo.data() + scostamenti[static_cast<size_t>(i)];
            return std::all_of(b, b + PX_get_field(px, i)->px_flen, [](char c) { return c == 0; });
        };
        // Decoded values of record r, allocated by pxlib. Each value, any text inside it and the
        // array itself are freed below through px->free.
        pxval_t **v = PX_retrieve_record(px, r);
        if (!v) throw FormatError(doc.errore("Errore di lettura del record " + std::to_string(r + 1) + " della tabella " + path));
        Riga riga(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const pxval_t *x = v[i];
            Value &out = riga[static_cast<size_t>(i)];
            if (x && !x->isnull && !vuoto(i)) {
                switch (t.definizione.fields[static_cast<size_t>(i)].type) {
                case FieldType::Memo: {
                    // Memos are read from the raw bytes rather than from pxlib's value:
                    // LettoreMemo follows the pointer at the end of the field.
                    const std::string testo = memo.Leggi(
                        reinterpret_cast<const unsigned char *>(grezzo.data()) + scostamenti[static_cast<size_t>(i)],
                        PX_get_field(px, i)->px_flen);
                    if (!testo.empty()) out = DaCodepage(testo.data(), testo.size(), codepage);
                    break;
                }
                case FieldType::String:
                    // A negative length is read as 0.
                    out = DaCodepage(x->value.str.val, static_cast<size_t>(std::max(x->value.str.len, 0)), codepage);
                    if (auto s = std::get_if<std::string>(&out)) {
                        // alpha fields come padded with NULs up to their size
                        const size_t fine = s->find('\0');
                        if (fine != std::string::npos) s->resize(fine);
                    }
                    break;
                // Subtracting the offset turns the Paradox day back into an engine day.
                case FieldType::Date: out = Date::fromDayNumber(static_cast<int>(x->value.lval - GiornoZeroParadox())); break;
                case FieldType::Time: out = TestoOra(x->value.lval); break;
                case FieldType::DateTime: {
                    const double ms = x->value.dval;
                    // Whole days in the timestamp; the remainder is the time of day, formatted by
                    // TestoOra.
                    const long giorni = static_cast<long>(ms / 86400000.0);
                    const Date d = Date::fromDayNumber(static_cast<int>(giorni - GiornoZeroParadox()));
                    char b[32];
                    std::snprintf(b, sizeof b, "%04d-%02d-%02d ", d.year(), d.month(), d.day());
                    out = std::string(b) + TestoOra(static_cast<long>(ms - giorni * 86400000.0));
                    break;
                }
                case FieldType::Float:
                case FieldType::Currency: out = x->value.dval; break;
                // BCD arrives as text and is parsed into a double; a missing text reads as 0.
                case FieldType::Bcd: out = std::strtod(x->value.str.val ? x->value.str.val : "0", nullptr); break;
                // Short, long, autoinc and logical fields come from lval as whole numbers.
                default: out = static_cast<long long>(x->value.lval); break;
                }
            }
            if (x) {
                // For these types the value holds an allocated text, which is freed before the
                // value itself.
                if ((x->type == pxfAlpha || x->type == pxfMemoBLOb || x->type == pxfFmtMemoBLOb || x->type == pxfBCD ||
                     x->type == pxfBLOb || x->type == pxfOLE || x->type == pxfGraphic || x->type == pxfBytes) &&
                    x->value.str.val)
                    px->free(px, x->value.str.val);
                px->free(px, v[i]);
            }
        }
        // Frees the array after each of its values, then keeps the row.
        px->free(px, v);
        t.righe.push_back(std::move(riga));
    }
    return t;
}

} // namespace bpx::formats
