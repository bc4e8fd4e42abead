// The two project writers. The files are Windows-1252, as the report kit wrote them: the expression
// quote is the character 168 and the page label carries the degree sign 176. Lengths in 1/1000 mm.
#include "query/CreaFileLST.h"

#include "common/Cp1252.h"
#include "common/Errors.h"
#include "common/Paths.h"

#include <filesystem>
#include <fstream>

namespace bpx::query {

using tables::FieldType;

namespace {

// Every expression in the column and line sections is written between two of these, matching the
// TextQuote.Start and TextQuote.End keys that Scheletro writes.
const std::string Q = "\xC2\xA8";   // the kit's expression quote, character 168 (UTF-8 here, 1252 on disk)
// The tail shared by every column line; callers append the quoted expression right after "Text=".
const std::string kSpazi = ",Space=(1000,500,1000,500),bRTF=FALSE,Text=";

// Builds the whole file in memory as UTF-8 lines ending in CR LF and converts it to 1252 only in
// salva, so nothing reaches the disk before the file is complete.
class Scrittore {
public:
    void riga(const std::string &r) { m_testo += r + "\r\n"; }
    // The folder of the normalized path is created first and the file is truncated. The stream is
    // checked after close, so a failed write or flush throws Error naming the caller's path.
    void salva(const std::string &percorso) {
        const std::filesystem::path p(normalizePath(percorso));
        if (p.has_parent_path()) makeDirectories(p.parent_path().string());
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        const std::string byte = utf8ToCp1252(m_testo);
        f.write(byte.data(), static_cast<std::streamsize>(byte.size()));
        f.close();
        if (!f) throw Error("Impossibile scrivere il file " + percorso);
    }

private:
    std::string m_testo;
};

// Numeric columns are right-aligned and get Fstr$ digit grouping. This set is narrower than
// TipoNumerico in DefinizioneQuery.cpp, which also counts Bcd and AutoInc.
bool Numerica(FieldType t) {
    return t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::Float || t == FieldType::Currency;
}

// Writes the sections that open every project. x and y are the page size and orientamento goes
// into every Orientation key; the standard layout passes 210000 by 296900 with 1.
void Scheletro(Scrittore &s, const char *titolo, int x, int y, int orientamento) {
    s.riga("[List description]");
    s.riga("[Description]");
    s.riga(std::string(" Text=") + titolo);
    s.riga(" FileVersion=3");
    s.riga(" Units=SCM-Units");
    s.riga(" TextQuote.Start=168");
    s.riga(" TextQuote.End=168");
    // stamps of creation and change: fixed, so that the same answer writes the same file
    s.riga(" CreationDate=01.01.2002 00:00:00");
    s.riga(" CreationApp=BrinaPX");
    s.riga(" CreationDLL=CM32L6.DLL");
    s.riga(" CreationDLLVersion=6.042");
    s.riga(" CreationUser=BrinaPX");
    s.riga(" LastModificationDate=01.01.2002 00:00:00");
    s.riga(" LastModificationApp=BrinaPX");
    s.riga(" LastModificationDLL=CM32L6.DLL");
    s.riga(" LastModificationDLLVersion=6.042");
    s.riga(" LastModificationUser=BrinaPX");
    s.riga("[Layout]");
    s.riga(" P1.Template=");
    s.riga(" P2.Template=");
    // Each layout key is written three times with the same value: bare, with the P1. prefix and
    // with the P2. prefix.
    for (const char *p : {"", "P1.", "P2."}) {
        s.riga(std::string(" ") + p + "xOffset=0");
        s.riga(std::string(" ") + p + "yOffset=0");
    }
    for (const char *p : {"", "P1.", "P2."}) {
        s.riga(std::string(" ") + p + "xSize=" + std::to_string(x));
        s.riga(std::string(" ") + p + "ySize=" + std::to_string(y));
    }
    s.riga(" xGrid=1000");
    s.riga(" yGrid=1000");
    s.riga(" GridShow=FALSE");
    s.riga(" GridSnap=FALSE");
    for (const char *p : {"", "P1.", "P2."}) s.riga(std::string(" ") + p + "PhysicalPage=TRUE");
    for (const char *p : {"", "P1.", "P2."}) s.riga(std::string(" ") + p + "Orientation=" + std::to_string(orientamento));
    s.riga(" EnhancedExpressions=TRUE");
    s.riga(" EnhancedOldExpressions=FALSE");
    s.riga(" Decimals=2");
    s.riga(" DefFont={(0,0,0),12,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}");
    s.riga("[UserSection]");
    s.riga("[SumVariables]");
    // Sum variables 1 to 25 map to @Sum with two digits and 26 to 50 to @Summe with the plain
    // number. For example, n=7 gives " Sum7=@Sum07;F;" and n=30 gives " Sum30=@Summe30;F;".
    for (int n = 1; n <= 50; ++n) {
        char numero[8];
        std::snprintf(numero, sizeof numero, "%02d", n);
        s.riga(" Sum" + std::to_string(n) + (n <= 25 ? "=@Sum" + std::string(numero) : "=@Summe" + std::to_string(n)) + ";F;");
    }
    // Three layers get LayerID 0, 1 and 2: the base layer has no condition, and the other two are
    // chosen by Page() being 1 or not.
    const struct {
        const char *nome, *condizione, *colore;
    } livelli[] = {{"Base", "", "(0,0,0)"}, {"First Page", "Page() = 1", "(0,128,64)"},
                   {"Following Pages", "Page() <> 1", "(0,0,255)"}};
    for (int i = 0; i < 3; ++i) {
        s.riga("[Layer]");
        s.riga(std::string(" Name=") + livelli[i].nome);
        s.riga(std::string(" Condition=") + livelli[i].condizione);
        s.riga(std::string(" WorkspaceColor=") + livelli[i].colore);
        s.riga(" Visible=TRUE");
        s.riga(" LayerID=" + std::to_string(i));
    }
}

// Writes 100 user variables: 1 to 50 map to @User and 51 to 100 to @Utente, numbered again from
// 01. For example, n=51 gives " User51=@Utente01".
void VariabiliUtente(Scrittore &s) {
    s.riga("[UserVariables]");
    for (int n = 1; n <= 100; ++n) {
        char numero[8];
        std::snprintf(numero, sizeof numero, "%02d", n <= 50 ? n : n - 50);
        s.riga(" User" + std::to_string(n) + (n <= 50 ? "=@User" : "=@Utente") + numero);
    }
}

// Writes one frame line per count, numbered from Frame0.
void Cornici(Scrittore &s, size_t quante) {
    for (size_t n = 0; n < quante; ++n) s.riga("  Frame" + std::to_string(n) + "=,Show=TRUE,Width=0,SpaceOut=0");
}

// Allows 2000 per character of display width, but widths under 3 get 20000. For example, dim 10
// gives 20000, dim 2 gives 20000 and dim 15 gives 30000.
int Larghezza(const ColonnaLST &c) { return c.dim < 3 ? 20000 : c.dim * 2000; }

std::string Allineamento(const ColonnaLST &c) { return Numerica(c.tipo) ? ",Align=2" : ""; }

// Writes a text object on layer 0 with the given rectangle and the print font. Its single line
// shows testo between the kit quotes, so testo is read as an expression.
void OggettoTesto(Scrittore &s, const std::string &rettangolo, const std::string &testo, const FontStampa &font) {
    s.riga("[Object]");
    s.riga(" ObjectID=1");
    s.riga(" ObjectName=Testo");
    s.riga(" Identifier=");
    s.riga(" Rect=" + rettangolo);
    s.riga(" FgColor=(0,0,0)");
    s.riga(" BkColor=(255,255,255)");
    s.riga(" Locked=FALSE");
    s.riga(" UserLocked=FALSE");
    s.riga(" Condition=");
    s.riga(" LinkID=3");
    s.riga(" LinkToID=0");
    s.riga(" LinkMode=32");
    s.riga(" LinkTest=-15880");
    s.riga(" LayerID=0");
    s.riga(" GroupID=0");
    s.riga(RigaFont(font));
    s.riga(" bWYSIWYGDialog=TRUE");
    s.riga(" bPageWrap=FALSE");
    s.riga(" [Lines]");
    s.riga("  ,OptimSpaces=TRUE,Text=" + Q + testo + Q);
}

} // namespace

// Writes weight 700 for bold and 400 otherwise, italic as 255 or 0, underline and strike as 1 or
// 0. CreaFileLSTAvanzato later searches for the ",-16,0,0,0," and ",0,0,0,0,0," pieces to derive
// the totals font.
std::string RigaFont(const FontStampa &f) {
    return " Font={(" + std::to_string(f.rosso) + "," + std::to_string(f.verde) + "," + std::to_string(f.blu) + ")," +
           std::to_string(f.dimensione) + ",-16,0,0,0," + (f.grassetto ? "700" : "400") + "," + (f.corsivo ? "255" : "0") +
           "," + (f.sottolineato ? "1" : "0") + "," + (f.barrato ? "1" : "0") + ",0,0,0,0,0," + f.nome + "}";
}

// For example, a numeric column Importo with grouping 1 on the totals line gives
// Fstr$(Totale.Importo,"---,---,---,--&.##",1). A non-numeric column returns the bare expression,
// with the Totale. prefix still added when totale is set.
std::string FormattazioneCampoReportLSTAvanzato(const ColonnaLST &colonna, bool totale) {
    const std::string espressione = (totale ? "Totale." : "") + colonna.nome;
    if (!Numerica(colonna.tipo)) return espressione;
    switch (colonna.raggruppamento) {
    case 1: return "Fstr$(" + espressione + ",\"---,---,---,--&.##\",1)";
    case 2: return "Fstr$(" + espressione + ",\"---,---,---,---\",1)";
    default: return espressione;
    }
}

// Writes a portrait page with one list object. Its single 269000-wide column shows the expression
// Descrizione, with four frames and no totals or header lines.
void CreaFileLSTStandard(const std::string &percorso, const FontStampa &font) {
    Scrittore s;
    Scheletro(s, "Stampa Query", 210000, 296900, 1);
    s.riga("[Object]");
    s.riga(" ObjectID=6");
    s.riga(" ObjectName=Elenco");
    s.riga(" Identifier=");
    s.riga(" Rect=(12000,6000,196700,276700)");
    s.riga(" FgColor=(255,255,255)");
    s.riga(" BkColor=(255,255,255)");
    s.riga(" Locked=FALSE");
    s.riga(" UserLocked=FALSE");
    s.riga(" Condition=");
    s.riga(" LinkID=14");
    s.riga(" LinkToID=0");
    s.riga(" LinkMode=32");
    s.riga(" LinkTest=-26860");
    s.riga(" LayerID=0");
    s.riga(" GroupID=0");
    s.riga(RigaFont(font));
    s.riga(" bFooterOnBottom=FALSE");
    s.riga(" bFillBottom=FALSE");
    s.riga(" bTransparent=TRUE");
    s.riga(" [ColumnsX]");
    s.riga("  bStripes=FALSE");
    s.riga("  StripesRaster=1");
    s.riga("  StripesRasterColor=(192,192,192)");
    s.riga("  bWrapAllowed=FALSE");
    s.riga(" [Columns]");
    s.riga("  ,Width=269000,Separator=TRUE,SepWidth=0,Expression=TRUE" + kSpazi + Q + "Descrizione" + Q);
    Cornici(s, 4);
    s.riga("  LFont=default");
    s.riga("  LCondition=");
    s.riga("  IgnoreEmpty=1");
    s.riga(" [GroupColumnsX]");
    s.riga("  DataLineMustFollow=TRUE");
    VariabiliUtente(s);
    s.salva(percorso);
}

void CreaFileLSTAvanzato(const std::string &percorso, const DatiLST &dati) {
    const bool o = dati.orizzontale;
    // The usable column width is 257800 in landscape and 182000 in portrait. The page sizes swap
    // with the orientation, and the orientation code is 2 or 1.
    const int utile = o ? 257800 : 182000;
    Scrittore s;
    Scheletro(s, "Report", o ? 296300 : 210000, o ? 210000 : 296300, o ? 2 : 1);
    s.riga("[Object]");
    s.riga(" ObjectID=6");
    s.riga(" ObjectName=Elenco");
    s.riga(" Identifier=");
    s.riga(o ? " Rect=(11600,27400,269400,193600)" : " Rect=(11600,27400,193600,269400)");
    s.riga(" FgColor=(0,0,0)");
    s.riga(" BkColor=(255,255,128)");
    s.riga(" Locked=FALSE");
    s.riga(" UserLocked=FALSE");
    s.riga(" Condition=");
    s.riga(" LinkID=4");
    s.riga(" LinkToID=0");
    s.riga(" LinkMode=32");
    s.riga(" LinkTest=-1948");
    s.riga(" LayerID=0");
    s.riga(" GroupID=0");
    s.riga(RigaFont(dati.font));
    s.riga(" bFooterOnBottom=FALSE");
    s.riga(" bFillBottom=FALSE");
    s.riga(" bTransparent=TRUE");
    s.riga(" [ColumnsX]");
    s.riga("  bStripes=FALSE");
    s.riga("  StripesRaster=2");
    s.riga("  StripesRasterColor=(255,255,0)");
    s.riga("  bWrapAllowed=FALSE");

    // Only visible columns take part, in their order in dati.colonne.
    std::vector<const ColonnaLST *> visibili;
    for (const ColonnaLST &c : dati.colonne)
        if (c.visibile) visibili.push_back(&c);
    // The columns that fit the usable width, from the left; the same for the three lines.
    std::vector<const ColonnaLST *> stampate;
    int somma = 0;
    // A column is printed while the running total, its own width included, stays below utile. The
    // total only grows, so once it passes utile no later column is kept. For example, in portrait
    // ten columns of dim 10 give 180000 after nine, which is kept, and 200000 for the tenth, which
    // is dropped.
    for (const ColonnaLST *c : visibili) {
        somma += Larghezza(*c);
        if (somma < utile) stampate.push_back(c);
    }
    auto inizio = [](const ColonnaLST &c) { return "  ,Width=" + std::to_string(Larghezza(c)) + Allineamento(c); };

    s.riga(" [Columns]");
    for (const ColonnaLST *c : stampate) {
        // Memo columns get Fit=1 only when memoEstesi is set.
        const bool memo = dati.memoEstesi && c->tipo == FieldType::Memo;
        s.riga(inizio(*c) + (memo ? ",Separator=TRUE,Fit=1,SepWidth=0,Expression=TRUE" : ",Separator=TRUE,SepWidth=0,Expression=TRUE") +
               kSpazi + Q + FormattazioneCampoReportLSTAvanzato(*c, false) + Q);
    }
    Cornici(s, dati.colonne.size());
    s.riga("  LFont=default");
    s.riga("  LCondition=TipoRiga='DETTAGLI'");
    s.riga("  IgnoreEmpty=1");

    // The record view gets no totals line.
    if (!dati.scheda) {
        bool totali = false;
        // totali is true when any visible column is marked, printed or not. When none is marked,
        // every totals cell holds a quoted space.
        for (const ColonnaLST *c : visibili) totali = totali || c->totale;
        // Derives the totals font from the text of the detail font. The -16 becomes -11, the
        // weight becomes 700, and the last zero block becomes ",0,3,2,1,34,". For example,
        // "...8,-16,0,0,0,400,..." becomes "...8,-11,0,0,0,700,...".
        std::string fontTotali = RigaFont(dati.font);
        fontTotali.replace(fontTotali.find(",-16,0,0,0,"), 11, ",-11,0,0,0,");
        // peso points at the three weight digits just after the block that was replaced. RigaFont
        // always writes 700 or 400 there, so replacing three characters leaves the rest of the
        // line as it was.
        const size_t peso = fontTotali.find(",-11,0,0,0,") + 11;
        fontTotali.replace(peso, 3, "700");
        // rfind picks the zero block just before the font name, not any earlier match.
        fontTotali.replace(fontTotali.rfind(",0,0,0,0,0,"), 11, ",0,3,2,1,34,");
        s.riga(" [Columns1]");
        for (const ColonnaLST *c : stampate) {
            const std::string testo = totali && c->totale ? FormattazioneCampoReportLSTAvanzato(*c, true) : "\" \"";
            s.riga(inizio(*c) + ",Separator=TRUE,SepWidth=0,Expression=TRUE," + fontTotali + kSpazi + Q + testo + Q);
        }
        Cornici(s, dati.colonne.size());
        s.riga("  LFont=default");
        s.riga("  LCondition=TipoRiga='TOTALI'");
        s.riga("  IgnoreEmpty=1");
    }

    // The header line shows each printed column's name as a literal string, in double quotes
    // inside the kit quotes.
    s.riga(" [HeaderColumns]");
    for (const ColonnaLST *c : stampate)
        s.riga(inizio(*c) + ",Separator=TRUE,SepWidth=0,Expression=TRUE" + kSpazi + Q + "\"" + c->nome + "\"" + Q);
    Cornici(s, visibili.size());
    s.riga("  LFont=default");
    s.riga("  LCondition=");
    s.riga("  IgnoreEmpty=1");
    s.riga(" [GroupColumnsX]");
    s.riga("  DataLineMustFollow=TRUE");

    // The page label goes at the bottom right, with its rectangle chosen by orientation, and shows
    // Page() formatted by str$.
    if (dati.numeraPagine)
        OggettoTesto(s, o ? "(242500,196700,269400,204100)" : "(161600,276700,188500,284100)",
                     "\"Pagina n\xC2\xB0 \"+str$(Page(),2,0)", dati.font);
    // Title and notes use the same rectangles in both orientations; their texts are the bare
    // expressions Titolo and Note.
    OggettoTesto(s, "(12200,7900,194400,13400)", "Titolo", dati.font);
    OggettoTesto(s, "(12200,17000,194400,25400)", "Note", dati.font);
    VariabiliUtente(s);
    s.salva(percorso);
}

} // namespace bpx::query
