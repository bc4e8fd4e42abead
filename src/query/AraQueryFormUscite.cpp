// The query window's ways out of the answer: "&Esporta" (TQEsportaForm) and "&Stampa" (TTitStForm and
// the three print kinds), with the toolbar buttons that reach them. Kept apart from the window's
// definition and answer handling.
#include "query/AraQueryForm.h"

#include "common/Clock.h"
#include "common/Date.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/ui/Dialogs.h"
#include "query/GenTabStForm.h"
#include "query/GraficoForm.h"
#include "query/QEsportaForm.h"
#include "query/StampaRisposta.h"
#include "query/TitStForm.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <filesystem>

namespace bpx::query {

namespace {

// Layout file, relative to tabTempDir, that the advanced print uses when no report name is chosen.
// ButtonStampaClick deletes it after every advanced print attempt, so each later run has to build
// it again.
constexpr const char *kProgettoTemporaneo = "Stampe\\QMTTemp.lst";

// Strips a trailing ".DB" in any letter case, so "clienti.Db" gives "clienti". Shorter names and
// other endings come back unchanged.
std::string NomeSenzaDb(std::string nome) {
    if (nome.size() >= 3 && equalsIgnoringCase(nome.substr(nome.size() - 3), ".DB")) nome.resize(nome.size() - 3);
    return nome;
}

// The bin folder's report folder, whatever the case of its name.
std::string CartellaReport(const std::string &binDir) {
    // Looks among the bin folder's direct subfolders for one named "report" in any letter case and
    // returns its real path. When none exists it falls back to binDir joined with "Report", a path
    // that may not exist.
    const QDir bin(QString::fromStdString(normalizePath(binDir)));
    for (const QString &nome : bin.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (nome.compare("report", Qt::CaseInsensitive) == 0) return bin.filePath(nome).toStdString();
    return joinPath(binDir, "Report");
}

} // namespace

// The layout is cast without a check, so barra must already carry a QHBoxLayout. The three buttons
// are then found again by object name to connect each one to its handler.
void TAraQueryForm::AggiungiPulsantiUscita(QWidget *barra) {
    auto *layout = static_cast<QHBoxLayout *>(barra->layout());
    const std::pair<const char *, const char *> pulsanti[] = {
        {"ButtonGrafico", "&Grafico"}, {"ButtonStampa", "&Stampa"}, {"ButtonEsporta", "&Esporta"}};
    for (const auto &[nome, testo] : pulsanti) {
        auto *b = new QPushButton(testo, barra);
        b->setObjectName(nome);
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    connect(barra->findChild<QPushButton *>("ButtonEsporta"), &QPushButton::clicked, this, [this] { ButtonEsportaClick(); });
    connect(barra->findChild<QPushButton *>("ButtonStampa"), &QPushButton::clicked, this, [this] { ButtonStampaClick(); });
    connect(barra->findChild<QPushButton *>("ButtonGrafico"), &QPushButton::clicked, this, [this] { ButtonGraficoClick(); });
}

// Does nothing unless the answer table is open. The dialog gets ";" and a file name built from the
// table name, so "clienti.db" becomes "CLIENTI.TXT". Only an exec result of 1 runs the export, and
// an exception from it is shown to the user rather than passed on.
void TAraQueryForm::ButtonEsportaClick() {
    RispostaQuery &r = m_motore->TabRispTmp();
    if (!r.aperta()) return;
    TQEsportaForm dialogo(this, m_ambiente.ditta, m_ambiente.binDir, m_ambiente.tabTempDir, ";",
                          upper(NomeSenzaDb(m_tabella.file) + ".TXT"));
    if (dialogo.exec() != 1) return;
    try {
        EseguiEsporta(*m_motore, dialogo.scelta());
    } catch (const std::exception &e) {
        ui::showError(e.what());
    }
    // the answer back on its first row, as the export leaves it
    auto *griglia = findChild<QTableView *>("DBGrid2");
    // Runs even when the export failed. For "max" the column is -1 when no cell is current, giving
    // column 0. In scheda mode the grid is left alone.
    if (griglia && r.numeroRighe() > 0 && !m_scheda)
        griglia->setCurrentIndex(griglia->model()->index(0, std::max(griglia->currentIndex().column(), 0)));
}

void TAraQueryForm::ButtonGraficoClick() {
    RispostaQuery &r = m_motore->TabRispTmp();
    if (!r.aperta()) return;
    TGraficoForm grafico(this, m_ambiente.ditta, m_ambiente.binDir, m_ambiente.tabTempDir, r);
    grafico.exec();
}

// A single Clock is captured so the date in the title and the dates used by the prints agree.
// m_lunghezzaMassima is clamped to 45..100: 30 gives 45, 120 gives 100 and 70 stays 70. It then
// fixes the column width of the scheda source.
void TAraQueryForm::ButtonStampaClick() {
    RispostaQuery &r = m_motore->TabRispTmp();
    if (!r.aperta()) return;
    const Clock orologio = Clock::system();
    const int larghezzaDato = std::clamp(m_lunghezzaMassima, 45, 100);
    const SorgenteStampa sorgente = m_scheda ? SorgenteDaScheda(righeScheda(), larghezzaDato) : SorgenteDaRisposta(*m_motore);
    const std::string titolo = "Ditta: " + m_ambiente.ditta + " Tabella: " + NomeSenzaDb(m_tabella.file) +
                               "  Data: " + formatDate(orologio.today());
    const std::string report = CartellaReport(m_ambiente.binDir);
    const std::string temporaneo = joinPath(m_ambiente.tabTempDir, kProgettoTemporaneo);

    TTitStForm dialogo(this, m_ambiente.ditta, m_ambiente.binDir, titolo);
    // A grid font other than "BorlandTE" becomes the layout font, and for an advanced print also
    // the dialog font. m_fontStampa is taken both before and after exec, so a font changed in a
    // cancelled dialog is still kept.
    const QFont griglia = findChild<QTableView *>("DBGrid2")->font();
    if (griglia.family() != "BorlandTE") {
        dialogo.fontLayout = griglia;
        if (dialogo.impostazioni().tipo == TipoStampa::Avanzata) dialogo.fontDialogo = griglia;
    }
    m_fontStampa = dialogo.fontDialogo;

    // Both lambdas capture by reference and read the dialog only when called, so they reflect
    // whatever the user has set by the time of the edit or the print.
    auto opzioni = [&] {
        OpzioniStampa o;
        o.titolo = dialogo.titolo();
        o.note = dialogo.note();
        o.numeraPagine = dialogo.numeraPagine();
        o.memoEstesi = dialogo.impostazioni().memoEstesi;
        return o;
    };
    auto dati = [&] {
        DatiLST d;
        d.font = FontDaQt(dialogo.fontDialogo, dialogo.coloreLayout);
        d.orizzontale = dialogo.impostazioni().orizzontale;
        d.numeraPagine = dialogo.numeraPagine();
        d.memoEstesi = dialogo.impostazioni().memoEstesi;
        d.scheda = sorgente.scheda;
        d.colonne = sorgente.ColonneLST();
        return d;
    };
    // Any change to the layout in the dialog marks the generated advanced layout as stale, so the
    // next edit or print rebuilds the temporary file.
    dialogo.modificaLayout = [this] { m_avanzatoCorrente = false; };
    // Acts only for the advanced kind. A named report is edited as it stands in the report folder.
    // Without a name, the temporary layout is regenerated unless it is already marked current and
    // the stored last kind is 0.
    dialogo.editaReport = [&] {
        const ImpostazioniStampa s = dialogo.impostazioni();
        if (s.tipo != TipoStampa::Avanzata) return;
        std::string progetto = temporaneo;
        if (!s.nomeReport.empty()) {
            progetto = joinPath(report, s.nomeReport + ".lst");
        } else if (!m_avanzatoCorrente || m_ultimoTipoStampa != 0) {
            CreaFileLSTAvanzato(progetto, dati());
            m_avanzatoCorrente = true;
        }
        DisegnaAvanzata(orologio, sorgente, opzioni(), progetto, &dialogo);
    };

    const int esito = dialogo.exec();
    m_fontStampa = dialogo.fontDialogo;
    const ImpostazioniStampa s = dialogo.impostazioni();
    const int tipo = static_cast<int>(s.tipo);
    // Switching the print kind marks the advanced layout stale even when the dialog is cancelled.
    // Only an accepted dialog records the new kind.
    if (tipo != m_ultimoTipoStampa) m_avanzatoCorrente = false;
    if (esito != 1) return;
    m_ultimoTipoStampa = tipo;

    try {
        // The non-advanced kinds first build text pages (headings, notes, page numbers,
        // righePerPagina) and only then pick the layout that prints them.
        if (s.tipo != TipoStampa::Avanzata) {
            TGenTabStForm testo(IntestazioniTesto(sorgente, dialogo.titolo(), dialogo.note()), dialogo.numeraPagine(),
                                m_ambiente.tabTempDir, s.righePerPagina);
            CostruisciTesto(testo, sorgente, s.memoEstesi);
            if (s.tipo == TipoStampa::Semplice) {
                std::string progetto = joinPath(report, s.nomeReport + ".lst");
                // With no report name, "QMTTemp.lst" in the report folder is rewritten each time
                // using the print font and colour. A named report is used as it is.
                if (s.nomeReport.empty()) {
                    progetto = joinPath(report, "QMTTemp.lst");
                    CreaFileLSTStandard(progetto, FontDaQt(m_fontStampa, dialogo.coloreLayout));
                }
                StampaSemplice(orologio, testo, progetto, this);
            } else if (!directoryExists(report)) {
                ui::showWarning("ATTENZIONE: directory bin errata o CRW non inizializzato");
            } else {
                // the text print: the lines in a monospaced font, in a layout named after the report
                const std::string progetto =
                    joinPath(m_ambiente.tabTempDir, "STAMPE\\TEXT\\" + (s.nomeReport.empty() ? std::string("TEXT") : s.nomeReport) + ".lst");
                CreaFileLSTTesto(progetto);
                StampaSemplice(orologio, testo, progetto, this);
            }
            return;
        }
        std::string progetto;
        if (!s.nomeReport.empty()) {
            progetto = joinPath(report, s.nomeReport + ".lst");
            // If the named layout is missing, answering no returns without printing. Answering yes
            // builds a standard advanced layout as QMTTemp.lst in the report folder.
            if (!fileExists(progetto)) {
                if (!ui::confirmYesNo("Report di tipo LST non trovato. Stampo con tracciati standard?")) return;
                progetto = joinPath(report, "QMTTemp.lst");
                CreaFileLSTAvanzato(progetto, dati());
            }
        } else {
            progetto = temporaneo;
            // The temporary layout is reused only when it is marked current and is still on disk.
            if (!m_avanzatoCorrente || !fileExists(progetto)) CreaFileLSTAvanzato(progetto, dati());
        }
        StampaAvanzata(orologio, sorgente, opzioni(), progetto, this);
    } catch (const std::exception &e) {
        ui::showError(e.what());
    }
    // After an advanced print that got this far, even a failed one, the temporary layout is
    // deleted, with any error ignored through ec, and marked stale.
    if (s.tipo == TipoStampa::Avanzata) {
        std::error_code ec;
        std::filesystem::remove(normalizePath(temporaneo), ec);
        m_avanzatoCorrente = false;
    }
}

} // namespace bpx::query
