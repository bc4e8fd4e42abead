// Answers written into the host's buffers: Windows-1252 bytes, never more than the host allocated,
// texts cut and numbers refused when they do not fit; texts read from the host.
#include "boundary/DimensioniBuffer.h"
#include "boundary/Frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace bpx::boundary;

namespace {

// A host buffer with a guard area after the allocated size, to see any write past it.
struct BufferHost {
    // All 128 bytes start as '#', so any byte changed past the host's size shows in the guard
    // check.
    explicit BufferHost(std::size_t size) : size(size) { std::memset(bytes, '#', sizeof bytes); }
    std::string testo() const { return std::string(bytes); }
    // Only the bytes from the host size to the end of the array are checked.
    bool guardiaIntatta() const {
        for (std::size_t i = size; i < sizeof bytes; ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
    std::size_t size;
    char bytes[128];
};

} // namespace

TEST(ScriviBuffer, WritesTheValueInWindows1252) {
    BufferHost b(65);
    // The result counts bytes written in Windows-1252: 10 here. In UTF-8, the same text takes 12
    // bytes.
    EXPECT_EQ(ScriviBuffer(b.bytes, b.size, "perchè più"), 10);
    EXPECT_EQ(b.testo(), "perch\xE8 pi\xF9");
    EXPECT_TRUE(b.guardiaIntatta());
}

TEST(ScriviBuffer, CutsATextToTheHostSize) {
    struct Caso { std::string valore; std::size_t size; std::string atteso; };
    // A size of 11 holds 10 characters plus the terminator. Accented letters take one byte each,
    // so ten of them fit. A size of 1 holds only the terminator.
    const Caso casi[] = {
        {"ROSSI MARIO SRL", 11, "ROSSI MARI"},      // ten characters and the terminator
        {"0123456789", 11, "0123456789"},           // exactly fits
        {"àèìòùàèìòùà", 11, "\xE0\xE8\xEC\xF2\xF9\xE0\xE8\xEC\xF2\xF9"},   // cut counts single bytes
        {"", 11, ""},
        {"abc", 1, ""},
    };
    for (const Caso &c : casi) {
        BufferHost b(c.size);
        EXPECT_EQ(ScriviBuffer(b.bytes, b.size, c.valore), static_cast<int>(c.atteso.size())) << c.valore;
        EXPECT_EQ(b.testo(), c.atteso) << c.valore;
        EXPECT_TRUE(b.guardiaIntatta()) << c.valore;
    }
}

TEST(ScriviBuffer, NoBufferOrNoRoomWritesNothing) {
    EXPECT_EQ(ScriviBuffer(nullptr, 11, "abc"), 0);
    BufferHost b(0);
    // A size of 0 writes nothing, not even a terminator.
    EXPECT_EQ(ScriviBuffer(b.bytes, 0, "abc"), 0);
    EXPECT_TRUE(b.guardiaIntatta());
}

TEST(ScriviBufferIntero, RefusesANumberOrDateThatDoesNotFit) {
    struct Caso { std::string valore; std::size_t size; std::string atteso; };
    // Numbers and dates are refused when they do not fit, never cut. "12345678901,23" has 14
    // characters, and a 14-byte buffer has room for 13.
    const Caso casi[] = {
        {"01/03/2024", 11, "01/03/2024"},
        {"1.234.567,89", 14, "1.234.567,89"},
        {"12345678901,23", 14, ""},    // 14 characters do not fit in 13
        {"01/03/20245", 11, ""},
    };
    for (const Caso &c : casi) {
        BufferHost b(c.size);
        // The preset "0" is overwritten by an empty string. This shows that a refusal still writes
        // the terminator.
        std::strcpy(b.bytes, "0");   // the host's preset
        EXPECT_EQ(ScriviBufferIntero(b.bytes, b.size, c.valore), static_cast<int>(c.atteso.size())) << c.valore;
        EXPECT_EQ(b.testo(), c.atteso) << c.valore;
        EXPECT_TRUE(b.guardiaIntatta()) << c.valore;
    }
}

TEST(TestoDaHost, ReadsWindows1252AndNull) {
    EXPECT_EQ(TestoDaHost(nullptr), "");
    EXPECT_EQ(TestoDaHost(""), "");
    EXPECT_EQ(TestoDaHost("perch\xE8"), "perchè");
    // Byte 0xB4 reads as the acute accent.
    EXPECT_EQ(TestoDaHost("C\xB4" "E"), "C´E");
}

TEST(DimensioniBuffer, HostSizesPerExportAndField) {
    struct Caso { const char *esportazione; const char *campo; std::size_t attesa; };
    const Caso casi[] = {
        {"RicercaFornitoE", "", 11},
        {"DecodificaCampoFornitoE", "RagSoc", 65},
        {"DecodificaCampoFornitoE", "Indirizzo", 65},      // unknown field: the export's largest
        {"DecodificaCampoCodIvaE", "Aliquota", 11},
        {"DecodificaCampoCodIvaE", "DescrizioneRidotta", 19},
        {"DecodificaCampoCodIvaE", "Descrizione", 19},
        {"DecodificaCampoPagamentE", "PercScontoSulPagamento", 23},
        {"DecodificaCampoPContiE", "CODICE", 11},
        {"RicercaPContiE", "", 12},
        {"ImpostaPContiE", "", 12},
        {"RiceviDataScadenzaE", "", 11},
        {"RiceviImportoScadenzaE", "", 14},
        {"RiceviImportoTotScadenzeE", "", 14},
        {"CercaUtltimaOperE", "", 16},
        {"ShowContabilizzaFattureFormX", "", 0},
    };
    // Each export and field pair has the size the host allocates. An export with no buffer gives
    // 0.
    for (const Caso &c : casi)
        EXPECT_EQ(DimensioneBufferHost(c.esportazione, c.campo), c.attesa) << c.esportazione << " " << c.campo;
}
