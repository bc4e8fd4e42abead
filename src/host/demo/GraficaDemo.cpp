// Writes 16x16 coloured squares as Windows icon files (one 32-bit image) and 24-bit bitmaps, by hand:
// both formats are a few little-endian headers followed by bottom-up rows of pixels.
#include "host/demo/GraficaDemo.h"

#include "common/Errors.h"
#include "common/Paths.h"

#include <cstdint>
#include <fstream>

namespace bpx::demo {

namespace {

// Side of every picture in pixels; all the header sizes below are derived from it.
constexpr int kLato = 16;

struct Colore {
    std::uint8_t r, g, b;
};

// Writes the low 16 bits of v least significant byte first, as both formats store their fields;
// u32 does the same with four bytes.
void u16(std::string &out, unsigned v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
void u32(std::string &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A square of the colour with a darker border.
Colore pixel(const Colore &c, int x, int y) {
    // Only the outermost ring of pixels is halved; for example {40, 90, 170} becomes {20, 45, 85}.
    const bool bordo = x == 0 || y == 0 || x == kLato - 1 || y == kLato - 1;
    if (!bordo) return c;
    return {std::uint8_t(c.r / 2), std::uint8_t(c.g / 2), std::uint8_t(c.b / 2)};
}

// The pixels, bottom row first, as blue, green, red (and an opaque alpha for 32 bits).
void pixels(std::string &out, const Colore &c, bool alfa) {
    // Rows go from y = 15 down to 0, because both formats store the bottom row first; within a
    // row, pixels go left to right.
    for (int y = kLato - 1; y >= 0; --y)
        for (int x = 0; x < kLato; ++x) {
            const Colore p = pixel(c, x, y);
            out.push_back(char(p.b));
            out.push_back(char(p.g));
            out.push_back(char(p.r));
            if (alfa) out.push_back(char(0xFF));
        }
}

// Builds the 40-byte header shared by both formats: its own size, the width, the height, one
// plane, bits per pixel, no compression, the pixel data size, the two resolution fields and zero
// palette counts.
void infoHeader(std::string &out, int altezza, int bit, std::uint32_t dimensione) {
    u32(out, 40);
    u32(out, kLato);
    u32(out, std::uint32_t(altezza));
    u16(out, 1);
    u16(out, unsigned(bit));
    u32(out, 0);
    u32(out, dimensione);
    u32(out, 2835);
    u32(out, 2835);
    u32(out, 0);
    u32(out, 0);
}

std::string icona(const Colore &c) {
    // The icon stores 16 × 16 × 4 = 1024 bytes of colour, then a 1-bit mask whose rows are padded
    // to 4 bytes, so 16 rows × 4 = 64 bytes; the mask is all zero, so no pixel is masked out.
    const std::uint32_t pixel32 = kLato * kLato * 4, maschera = kLato * 4;
    std::string out;
    u16(out, 0);
    u16(out, 1);
    u16(out, 1);
    out.push_back(char(kLato));
    out.push_back(char(kLato));
    out.push_back(0);
    out.push_back(0);
    u16(out, 1);
    u16(out, 32);
    u32(out, 40 + pixel32 + maschera);
    // The image starts after the 6-byte directory header and the single 16-byte entry, hence the
    // offset 22.
    u32(out, 22);
    // An icon's info header gives double the height, 32, because it covers the colour rows and the
    // mask rows together.
    infoHeader(out, kLato * 2, 32, pixel32 + maschera);
    pixels(out, c, true);
    out.append(maschera, '\0');
    return out;
}

std::string bitmap(const Colore &c) {
    // Each 24-bit row is 16 × 3 = 48 bytes, already a multiple of four, so no row padding is
    // written; the file is 54 + 768 = 822 bytes.
    const std::uint32_t riga = kLato * 3, pixel24 = riga * kLato;
    std::string out = "BM";
    u32(out, 54 + pixel24);
    u32(out, 0);
    u32(out, 54);
    infoHeader(out, kLato, 24, pixel24);
    pixels(out, c, false);
    return out;
}

} // namespace

std::vector<std::string> CreaGrafica(const std::string &cartella) {
    struct Immagine {
        const char *nome;
        Colore colore;
        bool icona;
    };
    static const Immagine immagini[] = {
        {"PCONTI.ICO", {40, 90, 170}, true},    {"DITTAD.ICO", {20, 130, 130}, true},
        {"ZOREDEDU.ICO", {220, 120, 20}, true}, {"BRINADOC.ICO", {150, 30, 40}, true},
        {"Verde.bmp", {40, 160, 60}, false},    {"Rosso.bmp", {200, 40, 40}, false},
    };
    makeDirectories(cartella);
    std::vector<std::string> scritte;
    for (const Immagine &i : immagini) {
        const std::string percorso = joinPath(cartella, i.nome);
        // A file already present is left untouched and is not in the returned list, so a second
        // call writes nothing.
        if (fileExists(percorso)) continue;
        std::ofstream f(percorso, std::ios::binary);
        const std::string dati = i.icona ? icona(i.colore) : bitmap(i.colore);
        f.write(dati.data(), std::streamsize(dati.size()));
        // A stream that failed to open also fails the write, so this one check covers both cases.
        if (!f) throw Error("Impossibile scrivere l'immagine " + percorso);
        scritte.push_back(i.nome);
    }
    return scritte;
}

} // namespace bpx::demo
