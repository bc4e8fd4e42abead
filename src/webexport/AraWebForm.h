// The web transfers of the warehouse export: FTP log-in, change of remote folder, upload of local
// files, a GET of the loading script's address, log-out. Two clients with their own behaviour, chosen
// per transfer: client 0 logs its events ("Connesso", "Disconnected", "<command> failed"), reports its
// failures as handled and watches the connection with a 15-second watchdog (the call of the loading
// script is watched the same way with both clients); client 1 logs every FTP
// command it sends (the password command as "PASS ********") and raises its failures. Everything is
// written line by line into the caller's log. Runs on the caller's thread: while the network is
// waited for, the caller's keep-alive function runs about every 50 ms, so a window stays responsive.
#pragma once
#include "platform/net/Ftp.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bpx {

class TAraWebForm {
public:
    // One line of the transfer log (the export window's memo).
    using Memo = std::function<void(const std::string &riga)>;

    static constexpr std::chrono::seconds kWatchdog{15};              // client 0's log-in; both clients' script call
    static constexpr std::chrono::seconds kTimeoutConnessione{5};     // client 0, socket connect
    static constexpr const char *kAvvisoConnessione =
        "Connessione Internet non riuscita. Verificare i parametri e riprovare";
    static constexpr const char *kAvvisoWatchdog =
        "Il server Internet non risponde. Verificare la connessione Internet o riprovare in un secondo momento.";

    // tieniVivo: run while the network is waited for (the window processes its events there).
    explicit TAraWebForm(std::function<void()> tieniVivo = {});
    ~TAraWebForm();
    TAraWebForm(const TAraWebForm &) = delete;
    TAraWebForm &operator=(const TAraWebForm &) = delete;

    // Set before Connetti.
    std::string UserName;
    std::string Password;
    std::string FtpHost;
    std::string HttpHost;
    int NClient = 0;
    int PortaFtp = 21;
    int PortaHttp = 80;
    // Client 1 only: true passive, false active, nullopt the client's default (passive).
    std::optional<bool> Passivo;

    // False when the connection failed ("Connessione assente" logged).
    bool Connetti(const Memo &memo);
    // False when the folder could not be entered (client 0: "ChangeDir failed" logged; client 1 raises).
    bool CambiaDir(const std::string &cartella, const Memo &memo);
    // Uploads every regular file of cartella matching maschera, by name order. False when one failed
    // (client 0: the failed command logged, the following files not sent; client 1 raises).
    bool InviaFiles(const std::string &cartella, const std::string &maschera, const Memo &memo);
    // GET of "http://" + indirizzo (host, "/", script path); the answer is not examined. Raises
    // bpx::Error when no answer came, or none within kWatchdog.
    void EseguiPhp(const std::string &indirizzo);
    void Disconnetti(const Memo &memo);

    // Abandons the transfer under way (the window is being closed); the operation returns as failed.
    void Interrompi();
    bool Interrotto() const { return m_interrotto; }

private:
    bool attesa();
    void avviaWatchdog();
    void fermaWatchdog();
    void fallito(const net::Outcome &esito, const char *comando, const Memo &memo);

    std::function<void()> m_tieniVivo;
    std::unique_ptr<net::FtpSession> m_sessione;
    std::optional<std::chrono::steady_clock::time_point> m_scadenzaWatchdog;
    bool m_watchdogScattato = false;
    bool m_interrotto = false;
};

} // namespace bpx
