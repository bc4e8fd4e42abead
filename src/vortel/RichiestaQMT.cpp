// The request is read with Qt's XML reader, element by element. Unknown elements are skipped, so that a
// caller may send more than this search uses; what it needs must be there and well-formed.
#include "vortel/RichiestaQMT.h"

#include "vortel/ErroreRichiesta.h"
#include "vortel/FiltroSql.h"

#include <QXmlStreamReader>

#include <functional>

namespace bpx::vortel {

namespace {

// Reads in one pass. Each helper leaves the reader just past the end of the element it read, and
// figli depends on that to move to the next sibling.
class Lettore {
public:
    explicit Lettore(const std::string &testo) : m_xml(QByteArray::fromStdString(testo)) {}

    RichiestaQMT leggi() {
        // The first start element must be the root QMTForm; text or comments before it are passed
        // over by readNextStartElement.
        if (!m_xml.readNextStartElement() || m_xml.name() != u"QMTForm")
            errore("la richiesta non comincia con <QMTForm>");
        RichiestaQMT r;
        // A repeated scalar element overwrites the earlier one, while repeated lists append to the
        // vectors.
        figli([&](QStringView nome) {
            if (nome == u"NomeTabella") r.tabella = testo();
            else if (nome == u"IBDatabase") r.database = numero();
            else if (nome == u"CodiceProgettoForm") r.codiceProgettoForm = numero();
            else if (nome == u"SituazioneForm") r.situazioneForm = numero();
            else if (nome == u"CodiceProgetto") r.codiceProgetto = numero();
            else if (nome == u"SituazioneQMTGrid") r.situazioneGriglia = numero();
            else if (nome == u"CampiRic") leggiCampiRicerca(r);
            else if (nome == u"CampiRitorno") leggiCampiRitorno(r);
            else if (nome == u"Filtro") leggiFiltro(r);
            else if (nome == u"PosizionaCampo") leggiPosizionamento(r);
            else m_xml.skipCurrentElement();
        });
        // Read to the end, so that anything after </QMTForm> is reported as the reader's error.
        while (!m_xml.atEnd()) m_xml.readNext();
        controllaXml();

        // The checks run after the whole document has been read, so the order of the elements does
        // not matter.
        if (r.tabella.empty()) errore("manca <NomeTabella>");
        // database defaults to 1, so a request without IBDatabase is accepted.
        if (r.database != 1) errore("il database " + std::to_string(r.database) + " non è disponibile");
        if (r.campiRicerca.empty()) errore("manca <CampiRic> con almeno un <CampoRic>");
        if (r.campiRitorno.empty()) errore("manca <CampiRitorno> con almeno un <CampoRitorno>");
        // NomeComeFirebird gives the spelling Firebird itself would use for the request's table
        // name.
        if (r.filtro) VerificaFiltro(r.filtro->query, NomeComeFirebird(r.tabella));
        return r;
    }

private:
    [[noreturn]] void errore(const std::string &testo) {
        throw ErroreRichiesta("Richiesta di ricerca non valida: " + testo);
    }

    void controllaXml() {
        if (m_xml.hasError())
            errore(m_xml.errorString().toStdString() + " (riga " + std::to_string(m_xml.lineNumber()) + ")");
    }

    // Runs per on every child element of the current one; each call must consume its element.
    void figli(const std::function<void(QStringView)> &per) {
        while (m_xml.readNextStartElement()) per(m_xml.name());
        // readNextStartElement also returns false on a parse error. This check tells an error
        // apart from the parent's end.
        controllaXml();
    }

    std::string testo() {
        // A child element inside a text element is an error rather than text flattened into the
        // value.
        const QString t = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        controllaXml();
        return t.toStdString();
    }

    int numero() {
        const std::string t = testo();
        bool ok = false;
        // The text is trimmed before conversion: " 1 " gives 1. "1a", an empty text or a value
        // outside int makes ok false.
        const int n = QString::fromStdString(t).trimmed().toInt(&ok);
        if (!ok) errore("\"" + t + "\" non è un numero");
        return n;
    }

    // Names are trimmed; labels, the query and position values read with testo keep their blanks.
    std::string nome() { return QString::fromStdString(testo()).trimmed().toStdString(); }

    void leggiCampiRicerca(RichiestaQMT &r) {
        figli([&](QStringView n) {
            // The lambda returns void, so returning skipCurrentElement() just skips a child that
            // is not CampoRic and moves on.
            if (n != u"CampoRic") return m_xml.skipCurrentElement();
            CampoRicerca c;
            figli([&](QStringView m) {
                if (m == u"Nome") c.nome = nome();
                else if (m == u"Etichetta") c.etichetta = testo();
                else m_xml.skipCurrentElement();
            });
            if (c.nome.empty()) errore("<CampoRic> senza <Nome>");
            if (c.etichetta.empty()) c.etichetta = c.nome;
            r.campiRicerca.push_back(c);
        });
    }

    void leggiCampiRitorno(RichiestaQMT &r) {
        figli([&](QStringView n) {
            if (n != u"CampoRitorno") return m_xml.skipCurrentElement();
            const std::string campo = nome();
            if (campo.empty()) errore("<CampoRitorno> vuoto");
            r.campiRitorno.push_back(campo);
        });
    }

    void leggiFiltro(RichiestaQMT &r) {
        FiltroRicerca f;
        figli([&](QStringView n) {
            if (n == u"Query") f.query = testo();
            else if (n == u"CampoFiltro") f.campoFiltro = nome();
            else m_xml.skipCurrentElement();
        });
        // A query of blanks only counts as missing.
        if (QString::fromStdString(f.query).trimmed().isEmpty()) errore("<Filtro> senza <Query>");
        if (f.campoFiltro.empty()) errore("<Filtro> senza <CampoFiltro>");
        r.filtro = f;
    }

    void leggiPosizionamento(RichiestaQMT &r) {
        figli([&](QStringView n) {
            if (n != u"Campo") return m_xml.skipCurrentElement();
            Posizionamento p;
            figli([&](QStringView m) {
                if (m == u"NomeCampo") p.campo = nome();
                else if (m == u"ValoreCampo") p.valore = testo();
                else m_xml.skipCurrentElement();
            });
            if (p.campo.empty()) errore("<Campo> di <PosizionaCampo> senza <NomeCampo>");
            // Every later Campo is still read and must have a NomeCampo, but only the first is
            // kept.
            if (!r.posiziona) r.posiziona = p;   // the first field decides where the window opens
        });
    }

    QXmlStreamReader m_xml;
};

} // namespace

// A new reader for each call, so no state carries over from one request to the next.
RichiestaQMT LeggiRichiestaQMT(const std::string &testo) { return Lettore(testo).leggi(); }

} // namespace bpx::vortel
