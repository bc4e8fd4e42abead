// The two clients share one FTP engine (platform/net on libcurl) and differ in what they log and in
// how they fail. The watchdog is counted between two polls of the network: it is the one thing that
// ends a log-in to a server that accepted the socket and then says nothing.
#include "webexport/AraWebForm.h"

#include "common/Errors.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Dialogs.h"

#include <filesystem>
#include <system_error>

namespace bpx {

namespace {
constexpr const char *kUserAgentClient1 = "Mozilla/3.0 (compatible; Indy Library)";
constexpr const char *kAcceptClient1 = "Accept: text/html, */*";
// The line after "Connessione assente": which server was tried and what the user can check.
std::string CosaControllare(const net::FtpSettings &impostazioni, const net::Outcome &esito) {
    std::string riga = "Server FTP " + impostazioni.host + " porta " + std::to_string(impostazioni.port);
    if (!esito.message.empty()) riga += " (" + esito.message + ")";
    return riga + ": controllare indirizzo e porta del server FTP nelle impostazioni, utente e password, "
                  "la connessione di rete e che il server sia attivo";
}

} // namespace

TAraWebForm::TAraWebForm(std::function<void()> tieniVivo) : m_tieniVivo(std::move(tieniVivo)) {}

TAraWebForm::~TAraWebForm() = default;

bool TAraWebForm::attesa() {
    if (m_tieniVivo) m_tieniVivo();
    // A script waiting for the box that ends a slow transfer is not stuck.
    ui::Automation::keepAlive();
    if (m_interrotto) return false;
    if (m_scadenzaWatchdog && std::chrono::steady_clock::now() >= *m_scadenzaWatchdog) {
        m_watchdogScattato = true;
        m_scadenzaWatchdog.reset();
        return false;
    }
    return true;
}

void TAraWebForm::avviaWatchdog() {
    m_watchdogScattato = false;
    m_scadenzaWatchdog = std::chrono::steady_clock::now() + kWatchdog;
}

void TAraWebForm::fermaWatchdog() { m_scadenzaWatchdog.reset(); }

void TAraWebForm::Interrompi() { m_interrotto = true; }

bool TAraWebForm::Connetti(const Memo &memo) {
    net::FtpSettings impostazioni;
    // The host may be written with the slash that the script's address puts after it.
    impostazioni.host = FtpHost.substr(0, FtpHost.find_last_not_of('/') + 1);
    impostazioni.port = PortaFtp;
    impostazioni.user = UserName;
    impostazioni.password = Password;
    if (NClient == 0)
        impostazioni.mode = net::FtpMode::Active;
    else
        impostazioni.mode = Passivo.value_or(true) ? net::FtpMode::Passive : net::FtpMode::Active;
    m_sessione = std::make_unique<net::FtpSession>(impostazioni);
    m_sessione->setWait([this] { return attesa(); });
    if (NClient != 0) {
        m_sessione->setCommandLog([memo](const std::string &comando) { memo(comando); });
        const net::Outcome esito = m_sessione->connect();
        memo(esito.ok() ? "Connessione effettuata" : "Connessione assente");
        if (!esito.ok() && !m_interrotto) memo(CosaControllare(impostazioni, esito));
        return esito.ok();
    }

    memo("Connessione in corso...");
    avviaWatchdog();
    // The connect time-out holds for this attempt only; later commands wait as long as they need.
    const net::Outcome esito = m_sessione->connect(std::chrono::milliseconds(kTimeoutConnessione));
    fermaWatchdog();
    if (esito.ok()) {
        memo("Connesso");
        memo("Connessione effettuata");
        return true;
    }
    if (m_watchdogScattato)
        ui::showError(kAvvisoWatchdog);
    else if (!m_interrotto)
        ui::showError(kAvvisoConnessione);
    memo("Connessione assente");
    if (!m_interrotto) memo(CosaControllare(impostazioni, esito));
    return false;
}

void TAraWebForm::fallito(const net::Outcome &esito, const char *comando, const Memo &memo) {
    if (NClient == 0) {
        // Client 0 reports the failed command and treats it as handled.
        if (!m_interrotto) memo(std::string(comando) + " failed");
        return;
    }
    if (m_interrotto) throw Error("Trasferimento interrotto");
    throw Error(std::string("Comando FTP ") + comando + " non riuscito: " + esito.message);
}

bool TAraWebForm::CambiaDir(const std::string &cartella, const Memo &memo) {
    if (!m_sessione) throw Error("Cambio della cartella remota senza connessione");
    const net::Outcome esito = m_sessione->changeDir(cartella);
    if (esito.ok()) return true;
    fallito(esito, "ChangeDir", memo);
    return false;
}

bool TAraWebForm::InviaFiles(const std::string &cartella, const std::string &maschera, const Memo &memo) {
    if (!m_sessione) throw Error("Invio di file senza connessione");
    for (const std::string &nome : net::matchingFiles(cartella, maschera)) {
        const std::string percorso = (std::filesystem::path(cartella) / nome).string();
        memo("Trasferimento " + nome);
        if (NClient == 0) {
            std::error_code ec;
            const auto dimensione = std::filesystem::file_size(percorso, ec);
            // The size is only announced: a server that refuses it still takes the file.
            const net::Outcome annuncio = m_sessione->allocate(ec ? 0 : static_cast<long long>(dimensione));
            if (!annuncio.ok()) {
                fallito(annuncio, "Allocate", memo);
                if (m_interrotto) return false;
            }
        }
        const net::Outcome esito = m_sessione->upload(percorso, nome);
        if (!esito.ok()) {
            // A file that did not arrive is never reported as sent, and the next ones are not tried.
            fallito(esito, "Upload", memo);
            return false;
        }
        memo("Trasferimento " + nome + " effettuato");
    }
    return true;
}

void TAraWebForm::EseguiPhp(const std::string &indirizzo) {
    net::HttpRequest richiesta;
    richiesta.url = "http://" + indirizzo;
    richiesta.port = PortaHttp;
    if (NClient != 0) {
        richiesta.headers = {kAcceptClient1};
        richiesta.userAgent = kUserAgentClient1;
    }
    // A server that takes the request and never answers would hold the publication for ever: the call
    // of the script is watched like client 0's connection, with either client.
    avviaWatchdog();
    const net::Outcome esito = net::httpGet(richiesta, [this] { return attesa(); });
    fermaWatchdog();
    if (esito.ok()) return;
    if (m_interrotto) throw Error("Trasferimento interrotto");
    if (m_watchdogScattato)
        throw Error("Chiamata dello script " + richiesta.url + " non riuscita: " + kAvvisoWatchdog);
    throw Error("Chiamata dello script " + richiesta.url + " non riuscita: " + esito.message);
}

void TAraWebForm::Disconnetti(const Memo &memo) {
    fermaWatchdog();
    if (!m_sessione) return;
    const bool connesso = m_sessione->connected();
    if (connesso) m_sessione->quit();
    m_sessione.reset();
    if (NClient == 0 && connesso) memo("Disconnected");
}

} // namespace bpx
