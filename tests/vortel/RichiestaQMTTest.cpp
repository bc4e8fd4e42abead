// The search request as the schedule editor sends it, requests that cannot be read, and filter queries
// that would read another table or change anything.
#include "instalments/RicercaVortel.h"
#include "support/TestSupport.h"
#include "vortel/ErroreRichiesta.h"
#include "vortel/RichiestaQMT.h"

#include <gtest/gtest.h>

namespace bpx::vortel {
namespace {

// The request that the schedule editor sends for banks, read back part by part: table, database,
// form and grid numbers, search fields in order, return field, filter and start position.
TEST(VortelRichiesta, LaRichiestaDelleBancheSiLeggeTutta) {
    const RichiestaQMT r = LeggiRichiestaQMT(RichiestaRicercaBanche("3"));
    EXPECT_EQ(r.tabella, "BANCHE");
    EXPECT_EQ(r.database, 1);
    EXPECT_EQ(r.codiceProgettoForm, 202);
    EXPECT_EQ(r.situazioneForm, 41);
    EXPECT_EQ(r.codiceProgetto, 202);
    EXPECT_EQ(r.situazioneGriglia, 42);
    const std::vector<std::pair<std::string, std::string>> attesi{{"CODICE", "Codice"},
                                                                  {"CONTO", "Conto"},
                                                                  {"DESCRIZIONEESTESA", "Descr. Est."},
                                                                  {"CODICEBANCAABI", "Cod. Banca ABI"},
                                                                  {"CODICESPORTELLOCAB", "Cod. Sport. CAB"}};
    // ASSERT first, so the indexed loop never reads past the end of campiRicerca.
    ASSERT_EQ(r.campiRicerca.size(), attesi.size());
    for (std::size_t i = 0; i < attesi.size(); ++i) {
        EXPECT_EQ(r.campiRicerca[i].nome, attesi[i].first);
        EXPECT_EQ(r.campiRicerca[i].etichetta, attesi[i].second);
    }
    EXPECT_EQ(r.campiRitorno, std::vector<std::string>{"CODICE"});
    // The filter and the start position are optional, so each is asserted present before it is
    // read.
    ASSERT_TRUE(r.filtro);
    EXPECT_EQ(r.filtro->query, "SELECT CODICE FROM BANCHE WHERE COALESCE(NSBANCA,0)>0");
    EXPECT_EQ(r.filtro->campoFiltro, "CODICE");
    ASSERT_TRUE(r.posiziona);
    EXPECT_EQ(r.posiziona->campo, "CODICE");
    EXPECT_EQ(r.posiziona->valore, "3");
}

TEST(VortelRichiesta, IlTestoDelCodiceNonCambiaLaStrutturaDellaRichiesta) {
    // Markup characters in the code come back as the same text: the builder escapes them, so they
    // cannot add or close elements of the request.
    const RichiestaQMT r = LeggiRichiestaQMT(RichiestaRicercaBanche("1</ValoreCampo><x>&"));
    ASSERT_TRUE(r.posiziona);
    EXPECT_EQ(r.posiziona->valore, "1</ValoreCampo><x>&");
    // An empty code still yields a start position, with an empty value.
    EXPECT_TRUE(LeggiRichiestaQMT(RichiestaRicercaBanche("")).posiziona->valore.empty());
}

// The smallest search and return lists, so each malformed case below lacks just the part it names.
const std::string kCampi = "<CampiRic><CampoRic><Nome>CODICE</Nome></CampoRic></CampiRic>"
                           "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno>";

// Each message must carry the common prefix and the case's own reason; both are searched as
// substrings, so further text may follow.
TEST(VortelRichiesta, UnaRichiestaMalformataERifiutata) {
    const struct {
        std::string richiesta;
        std::string motivo;
    } casi[] = {
        {"", "non comincia con <QMTForm>"},
        {"BANCHE", "non comincia con <QMTForm>"},
        {"<Ricerca><NomeTabella>BANCHE</NomeTabella></Ricerca>", "non comincia con <QMTForm>"},
        {"<QMTForm>" + kCampi + "</QMTForm>", "manca <NomeTabella>"},
        {"<QMTForm><NomeTabella>BANCHE</NomeTabella><CampiRitorno><CampoRitorno>CODICE</CampoRitorno>"
         "</CampiRitorno></QMTForm>",
         "manca <CampiRic>"},
        {"<QMTForm><NomeTabella>BANCHE</NomeTabella><CampiRic><CampoRic><Nome>CODICE</Nome></CampoRic>"
         "</CampiRic></QMTForm>",
         "manca <CampiRitorno>"},
        {"<QMTForm><NomeTabella>BANCHE</NomeTabella><CampiRic><CampoRic><Etichetta>X</Etichetta></CampoRic>"
         "</CampiRic></QMTForm>",
         "<CampoRic> senza <Nome>"},
        {"<QMTForm><NomeTabella>BANCHE</NomeTabella><IBDatabase>uno</IBDatabase>" + kCampi + "</QMTForm>",
         "\"uno\" non è un numero"},
        {"<QMTForm><NomeTabella>BANCHE</NomeTabella><IBDatabase>2</IBDatabase>" + kCampi + "</QMTForm>",
         "il database 2 non è disponibile"},
        {"<QMTForm><NomeTabella>BANCHE</NomeTabella>" + kCampi +
             "<Filtro><CampoFiltro>CODICE</CampoFiltro></Filtro></QMTForm>",
         "<Filtro> senza <Query>"},
        {"<QMTForm><NomeTabella>BANCHE</NomeTabella>" + kCampi +
             "<Filtro><Query>SELECT CODICE FROM BANCHE</Query></Filtro></QMTForm>",
         "<Filtro> senza <CampoFiltro>"},
        {"<QMTForm><NomeTabella>BANCHE</NomeTabella>" + kCampi, "riga 1"},
        {"<QMTForm><NomeTabella>BANCHE<b></NomeTabella>" + kCampi + "</QMTForm>", "riga 1"},
        {"<QMTForm><NomeTabella>BANCHE</NomeTabella>" + kCampi + "</QMTForm><QMTForm/>", "riga 1"},
        {"<QMTForm><NomeTabella>BANCHE</NomeTabella>" + kCampi + "</QMTForm>testo", "riga 1"},
    };
    for (const auto &c : casi) {
        const std::string messaggio = test::messageOf([&] { LeggiRichiestaQMT(c.richiesta); });
        EXPECT_NE(messaggio.find("Richiesta di ricerca non valida"), std::string::npos) << c.richiesta;
        EXPECT_NE(messaggio.find(c.motivo), std::string::npos) << c.richiesta << " -> " << messaggio;
    }
}

// Only < and & are escaped, the two characters that XML text cannot hold as they are, so the query
// reads back unchanged: A<B & C becomes A&lt;B &amp; C in the request.
std::string conFiltro(const std::string &query) {
    std::string testo;
    for (char c : query) {
        if (c == '<') testo += "&lt;";
        else if (c == '&') testo += "&amp;";
        else testo += c;
    }
    // The request is complete apart from the filter, so any error comes from the query or the
    // filter's own tags.
    return "<QMTForm><NomeTabella>BANCHE</NomeTabella>" + kCampi + "<Filtro><Query>" + testo +
           "</Query><CampoFiltro>CODICE</CampoFiltro></Filtro></QMTForm>";
}

// A filter must be one SELECT that reads only BANCHE, with no writing or locking clause, no
// sequence and no parameter; functions such as GEN_ID, RDB$SET_CONTEXT and SCRIVI_LOG are refused
// by name.
TEST(VortelRichiesta, UnFiltroCheScriveOLeggeAltreTabelleERifiutato) {
    const struct {
        const char *query;
        const char *motivo;
    } casi[] = {
        {"DELETE FROM BANCHE", "non è una SELECT"},
        {"UPDATE BANCHE SET NSBANCA = 1", "non è una SELECT"},
        {"EXECUTE BLOCK AS BEGIN DELETE FROM BANCHE; END", "non è una SELECT"},
        {"/* SELECT */ DELETE FROM BANCHE", "non è una SELECT"},
        {"WITH X AS (SELECT CODICE FROM BANCHE) SELECT CODICE FROM X", "non è una SELECT"},
        {"SELECT CODICE FROM BANCHE; DELETE FROM BANCHE", "una sola istruzione"},
        {"SELECT CODICE FROM BANCHE;;", "una sola istruzione"},
        {"SELECT CODICE FROM CLIENTI", "diversa da BANCHE: CLIENTI"},
        {"SELECT CODICE FROM \"CLIENTI\"", "diversa da BANCHE: \"CLIENTI\""},
        {"SELECT CODICE FROM \"banche\"", "diversa da BANCHE"},
        {"SELECT CODICE FROM BANCHE, RDB$DATABASE", "diversa da BANCHE: RDB$DATABASE"},
        {"SELECT CODICE FROM BANCHE B JOIN CLIENTI C ON C.CODICE = B.CODICE", "diversa da BANCHE: CLIENTI"},
        {"SELECT CODICE FROM BANCHE WHERE CODICE IN (SELECT CODICE FROM CLIENTI)", "diversa da BANCHE"},
        {"SELECT (SELECT MAX(CODICE) FROM FATTURE) FROM BANCHE", "diversa da BANCHE: FATTURE"},
        {"SELECT CODICE FROM BANCHE WHERE SUBSTRING((SELECT RAGSOC FROM CLIENTI) FROM 1) = 'A'",
         "diversa da BANCHE: CLIENTI"},
        {"SELECT GEN_ID(PNOTACODICEINTERNO, 1) FROM BANCHE", "Parola non ammessa nella query del filtro: GEN_ID"},
        {"SELECT NEXT VALUE FOR PNOTACODICEINTERNO FROM BANCHE", "Parola non ammessa"},
        {"SELECT CODICE FROM BANCHE WITH LOCK", "Parola non ammessa nella query del filtro: LOCK"},
        {"SELECT CODICE FROM BANCHE FOR UPDATE", "Parola non ammessa nella query del filtro: UPDATE"},
        {"SELECT RDB$SET_CONTEXT('USER_SESSION', 'A', '1') FROM BANCHE", "non ammessa nella query del filtro: RDB$SET_CONTEXT"},
        {"SELECT CODICE FROM BANCHE WHERE SCRIVI_LOG(CODICE) = 1", "non ammessa nella query del filtro: SCRIVI_LOG"},
        {"SELECT CODICE FROM BANCHE(1)", "non ammessa nella query del filtro: BANCHE"},
        {"SELECT CODICE FROM BANCHE WHERE CODICE = :CODICE", "parametri: :CODICE"},
        {"SELECT CODICE FROM BANCHE WHERE CODICE = ?", "parametri"},
        {"SELECT CODICE FROM BANCHE WHERE CONTO = 'aperto", "Testo non chiuso"},
        {"SELECT CODICE FROM BANCHE /* commento", "Commento non chiuso"},
        {"SELECT CODICE FROM BANCHE WHERE (CODICE > 0", "Parentesi non chiusa"},
        {"SELECT CODICE FROM", "incompleta"},
        {"   ", "<Filtro> senza <Query>"},
        {"-- nessuna istruzione", "La query del filtro è vuota"},
    };
    for (const auto &c : casi) {
        const std::string messaggio = test::messageOf([&] { LeggiRichiestaQMT(conFiltro(c.query)); });
        EXPECT_NE(messaggio.find(c.motivo), std::string::npos) << c.query << " -> " << messaggio;
    }
}

// Accepted: any letter case, one trailing semicolon, the quoted "BANCHE", SQL words inside string
// literals, the q'{...}' literal with a quote and a semicolon inside, FROM within SUBSTRING,
// EXTRACT and TRIM, and subqueries, self joins and UNION when every table is BANCHE.
TEST(VortelRichiesta, UnFiltroCheLeggeSoloLaTabellaEAccettato) {
    const char *casi[] = {
        "SELECT CODICE FROM BANCHE WHERE COALESCE(NSBANCA,0)>0",
        "select codice from banche where coalesce(nsbanca, 0) > 0;",
        "SELECT CODICE FROM \"BANCHE\" -- solo le nostre banche",
        "SELECT CODICE FROM BANCHE WHERE DESCRIZIONE = 'DELETE FROM CLIENTI; DROP TABLE BANCHE'",
        "SELECT CODICE FROM BANCHE WHERE DESCRIZIONE = q'{l'altra; banca}'",
        "SELECT B.CODICE FROM BANCHE B WHERE SUBSTRING(B.CONTO FROM 1 FOR 2) = '18' AND "
        "EXTRACT(YEAR FROM CURRENT_DATE) > 2000 AND TRIM(LEADING '0' FROM B.CODICEBANCAABI) <> ''",
        "SELECT CODICE FROM BANCHE WHERE CODICE IN (SELECT CODICE FROM BANCHE WHERE NSBANCA IS DISTINCT FROM 0)",
        "SELECT A.CODICE FROM BANCHE A LEFT JOIN BANCHE B ON B.CODICE = A.CODICE WHERE A.CODICE < 10",
        "SELECT CAST(CODICE AS VARCHAR(10)) FROM BANCHE UNION SELECT CODICE FROM BANCHE",
    };
    for (const char *q : casi) {
        // messageOf returns (nessun errore) only when reading the request throws nothing.
        EXPECT_EQ(test::messageOf([&] { LeggiRichiestaQMT(conFiltro(q)); }), "(nessun errore)") << q;
    }
}

} // namespace
} // namespace bpx::vortel
