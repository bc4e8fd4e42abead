// libcurl is URL-based: a session keeps one easy handle and one multi handle, whose connection cache
// holds the control connection between the operations; each operation is one request on it (a request
// without body for the log-in, the folder change and ALLO, an upload for STOR, a request that forbids
// reuse for QUIT). The multi interface lets the caller's thread turn between polls.
#include "platform/net/Ftp.h"

#include "common/Text.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace bpx::net {

namespace {

// Upper bound of each sleep in perform's loop. curl_multi_poll returns sooner when a socket has
// activity, so the wait function runs at least about this often while a request is under way.
constexpr int kPollMs = 50;

// Called by the session's constructor and by httpGet before any handle is made. The function-local
// static makes every later call do nothing.
void ensureCurl() {
    // Process-wide set-up, once; never undone, since other modules of the host may use libcurl too.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)ready;
}

// Matches mask from position m against name from position n, letter case ignored for ASCII. '?'
// takes exactly one character, and '*' takes any run, even an empty one, found by trying every
// split point recursively. Example: for "*.TXT" against "a.txt", the '*' first tries k=0, where
// ".TXT" fails at 'a', then k=1, where ".TXT" matches ".txt" letter by letter.
bool wildcardMatch(const std::string &mask, std::size_t m, const std::string &name, std::size_t n) {
    while (m < mask.size()) {
        const char c = mask[m];
        if (c == '*') {
            for (std::size_t k = n; k <= name.size(); ++k)
                if (wildcardMatch(mask, m + 1, name, k)) return true;
            return false;
        }
        // Any mask character other than '*' needs one more name character, so a name that is too
        // short fails here.
        if (n >= name.size()) return false;
        if (c != '?' && upperAscii(c) != upperAscii(name[n])) return false;
        ++m;
        ++n;
    }
    // A match needs both sides used up: an empty mask matches only an empty name, and "A?" rejects
    // "ABC".
    return n == name.size();
}

// A folder of the remote side as the path of an ftp:// URL, ending with '/'. An absolute folder keeps
// its leading slash as "%2F", which libcurl sends as part of the CWD argument.
std::string urlPathOf(CURL *easy, const std::string &folder) {
    // Examples: "dir/sub" gives "/dir/sub/", and "/a b/c" gives "/%2Fa%20b/c/".
    std::string path = "/";
    std::string rest = folder;
    if (!rest.empty() && rest[0] == '/') {
        path += "%2F";
        // Every leading slash is stripped, so "//x" gives the same path as "/x", and a folder made
        // only of slashes ends as "/%2F".
        rest.erase(0, rest.find_first_not_of('/'));
    }
    std::size_t start = 0;
    while (start < rest.size()) {
        // Each piece between slashes is escaped on its own so that the slashes stay separators.
        // Empty pieces, from "a//b" or a trailing slash, are skipped below.
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) {
            // curl_easy_escape returns a string that must go back through curl_free. A null return
            // adds an empty piece, still followed by '/'.
            char *escaped = curl_easy_escape(easy, rest.data() + start, static_cast<int>(end - start));
            path += escaped ? escaped : "";
            curl_free(escaped);
            path += '/';
        }
        start = end + 1;
    }
    return path;
}

// Owns one multi handle for the life of a session or of one httpGet call. handle stays null when
// curl_multi_init fails, and connect and httpGet check for that before any use.
struct Multi {
    CURLM *handle = nullptr;
    Multi() : handle(curl_multi_init()) {}
    ~Multi() {
        if (handle) curl_multi_cleanup(handle);
    }
};

// Runs the request of easy on multi until it ends, the caller's wait function abandons it, or the
// socket has not been accepted within tcpConnectTimeout.
Outcome perform(CURLM *multi, CURL *easy, const char *errorBuffer, const WaitFunction &wait,
                std::optional<std::chrono::milliseconds> tcpConnectTimeout, const bool *tcpConnected) {
    // Each turn drives the transfer, then collects this handle's completion, then checks the
    // connect limit, then asks the wait function, then sleeps. Because of this order, a request
    // that has finished is reported as finished even if the wait function would have answered
    // false.
    Outcome out;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return {Outcome::Kind::Failed, "libcurl non disponibile"};
    const auto start = std::chrono::steady_clock::now();
    bool finished = false;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi, &running);
        if (mc != CURLM_OK) {
            out = {Outcome::Kind::Failed, curl_multi_strerror(mc)};
            break;
        }
        int left = 0;
        // Drains every queued message; only a DONE for this easy handle counts, and any other
        // message is read and dropped.
        while (CURLMsg *msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                finished = true;
                result = msg->data.result;
            }
        if (finished) break;
        // The limit is measured from the start of this request. Once it has passed, the request is
        // stopped only if the socket is still unconnected. Example: with a 5000 ms limit and a
        // server that accepts at 2000 ms, the check runs at 5000 ms, finds a connection and lets
        // the log-in go on.
        if (tcpConnectTimeout && std::chrono::steady_clock::now() - start >= *tcpConnectTimeout) {
            curl_off_t connectTime = 0;
            curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
            // Either sign of a connected socket is enough: libcurl's connect time, or the flag
            // raised by the session's debug callback. httpGet passes no limit, so this check never
            // runs there.
            if (connectTime == 0 && !(tcpConnected && *tcpConnected)) {
                out = {Outcome::Kind::TimedOut, "Tempo scaduto in attesa della connessione al server"};
                break;
            }
        }
        // Asked once per turn. A false answer stops at once, and the handle is removed below, so
        // the transfer does not go on by itself.
        if (wait && !wait()) {
            out = {Outcome::Kind::Abandoned, "Trasferimento interrotto"};
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    // Removed on every path, so the same easy handle can take the next request or be cleaned up.
    curl_multi_remove_handle(multi, easy);
    if (finished) {
        // A successful request returns a default Outcome: Done, with an empty message.
        if (result == CURLE_OK) return {};
        // The error buffer holds libcurl's text for this particular request (prepare clears it
        // first) and is preferred over the generic text of the result code.
        const std::string detail = errorBuffer && *errorBuffer ? errorBuffer : curl_easy_strerror(result);
        return {Outcome::Kind::Failed, detail};
    }
    return out;
}

Outcome refused(const char *what) {
    return {Outcome::Kind::Failed, std::string(what) + " contiene un carattere di controllo: comando non inviato"};
}

} // namespace

// The cast to unsigned char keeps bytes from 0x80 up, such as parts of UTF-8 letters, from
// counting as below 0x20. A tab does count as a control character.
bool hasControlCharacter(const std::string &text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
}

std::string maskedCommand(const std::string &command) {
    // Any command whose first four letters are PASS, in any case, is logged as a fixed text, so
    // neither the password nor its length shows.
    if (startsWithIgnoringCase(command, "PASS")) return "PASS ********";
    return command;
}

std::vector<std::string> matchingFiles(const std::string &folder, const std::string &mask) {
    std::vector<std::string> names;
    std::error_code ec;
    // Iteration stops quietly at the first error. A missing or unreadable folder therefore gives
    // an empty list, and a failure midway keeps the names gathered so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // An entry whose type cannot be read is skipped rather than ending the listing;
        // is_regular_file follows symbolic links.
        if (!it->is_regular_file(typeError)) continue;
        const std::string name = it->path().filename().string();
        if (wildcardMatch(mask, 0, name, 0)) names.push_back(name);
    }
    // Sorted by byte value, so the order is case-sensitive even though matching is not: "B.txt"
    // comes before "a.txt".
    std::sort(names.begin(), names.end());
    return names;
}

// ---- FtpSession ----

struct FtpSession::Impl {
    FtpSettings settings;
    Multi multi;
    CURL *easy = nullptr;
    // Asked by every request of the session through perform. When empty, requests run until
    // libcurl itself ends them.
    WaitFunction wait;
    CommandLog log;
    // Starts at "/", the log-in folder. connect resets it and only a successful changeDir changes
    // it; allocate, upload and quit build their URLs on it.
    std::string folderPath = "/";    // URL path of the current remote folder
    // Set from connect's result, and cleared by quit and by any request that is abandoned or times
    // out. quit sends nothing while it is false.
    bool isConnected = false;
    // Raised by debug when libcurl reports the socket connected, reset at the start of each run,
    // and read by perform's connect limit.
    bool tcpConnected = false;
    std::string pendingCommand;      // a command libcurl handed over in pieces
    // Handed to libcurl by every prepare, so it must live as long as the handle. It is cleared
    // before each request so that an old message never explains a new failure.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // libcurl's debug callback, installed by prepare with this Impl as its user pointer. On FTP
    // the outgoing header data is the command text, which may come split or with several commands
    // at once. It is therefore buffered, cut at each '\n', stripped of '\r' and passed masked to
    // the log. libcurl requires the return value 0.
    static int debug(CURL *, curl_infotype type, char *data, size_t size, void *user) {
        auto *self = static_cast<Impl *>(user);
        // The "Connected to " info text marks the socket as accepted, for perform's connect limit.
        if (type == CURLINFO_TEXT && std::string(data, size).rfind("Connected to ", 0) == 0) self->tcpConnected = true;
        if (type != CURLINFO_HEADER_OUT) return 0;
        self->pendingCommand.append(data, size);
        std::size_t end;
        while ((end = self->pendingCommand.find('\n')) != std::string::npos) {
            std::string command = self->pendingCommand.substr(0, end);
            self->pendingCommand.erase(0, end + 1);
            if (!command.empty() && command.back() == '\r') command.pop_back();
            if (self->log) self->log(maskedCommand(command));
        }
        return 0;
    }

    // A fresh request on the same handle; the connection in the multi handle's cache is reused as long
    // as host, port and credentials stay the same.
    void prepare(const std::string &path) {
        // curl_easy_reset drops every option of the previous request, the callback and error
        // buffer included, so all of them are set again here.
        curl_easy_reset(easy);
        errorBuffer[0] = '\0';
        pendingCommand.clear();
        const std::string url = "ftp://" + settings.host + path;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        // The URL carries no port, so the session's port comes only from this option.
        curl_easy_setopt(easy, CURLOPT_PORT, static_cast<long>(settings.port));
        curl_easy_setopt(easy, CURLOPT_USERNAME, settings.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, settings.password.c_str());
        // SINGLECWD makes libcurl change to the whole folder with one CWD. Together with the "%2F"
        // prefix, this lets an absolute folder work in one command.
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        // "-" lets libcurl choose the address for PORT itself. Without this option libcurl uses
        // passive mode.
        if (settings.mode == FtpMode::Active) curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
        // Binary transfer (TYPE I), so file bytes arrive unchanged.
        curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
        // Keeps libcurl from using signals, which would otherwise reach the caller's thread.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        // libcurl calls the debug function only in verbose mode. Both the command log and the
        // connected flag depend on this.
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Impl::debug);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    }

    // Every session request goes through here. An abandoned or timed-out request marks the session
    // disconnected, so a later quit sends nothing.
    Outcome run(std::optional<std::chrono::milliseconds> tcpConnectTimeout = std::nullopt) {
        // Reset for each request, so a connection made by an earlier request does not satisfy this
        // one's connect limit.
        tcpConnected = false;
        Outcome out = perform(multi.handle, easy, errorBuffer, wait, tcpConnectTimeout, &tcpConnected);
        // An abandoned request takes its connection with it.
        if (out.kind == Outcome::Kind::Abandoned || out.kind == Outcome::Kind::TimedOut) isConnected = false;
        return out;
    }
};

// The easy handle may be null when curl_easy_init fails; connect reports this, not the
// constructor.
FtpSession::FtpSession(FtpSettings settings) : d(std::make_unique<Impl>()) {
    ensureCurl();
    d->settings = std::move(settings);
    d->easy = curl_easy_init();
}

FtpSession::~FtpSession() {
    if (d->easy) curl_easy_cleanup(d->easy);
    // The multi handle goes after the easy one; its cached connection is closed without QUIT, since
    // nobody is there to watch the answer any more.
}

void FtpSession::setWait(WaitFunction wait) { d->wait = std::move(wait); }

void FtpSession::setCommandLog(CommandLog log) { d->log = std::move(log); }

// Checks the handles first, then host, user and password, all before anything is sent.
Outcome FtpSession::connect(std::optional<std::chrono::milliseconds> tcpConnectTimeout) {
    if (!d->easy || !d->multi.handle) return {Outcome::Kind::Failed, "libcurl non disponibile"};
    if (hasControlCharacter(d->settings.host)) return refused("L'host FTP");
    if (hasControlCharacter(d->settings.user)) return refused("L'utente FTP");
    if (hasControlCharacter(d->settings.password)) return refused("La password FTP");
    // Every connect starts from the log-in folder, so an earlier changeDir is forgotten.
    d->folderPath = "/";
    d->prepare(d->folderPath);
    // NOBODY makes the request log in, and change folder if the path asks for it, without
    // transferring anything.
    curl_easy_setopt(d->easy, CURLOPT_NOBODY, 1L);
    Outcome out = d->run(tcpConnectTimeout);
    // isConnected follows only connect's result; a later failed command leaves it as it is.
    d->isConnected = out.ok();
    return out;
}

Outcome FtpSession::changeDir(const std::string &folder) {
    if (hasControlCharacter(folder)) return refused("La cartella remota");
    const std::string path = urlPathOf(d->easy, folder);
    d->prepare(path);
    curl_easy_setopt(d->easy, CURLOPT_NOBODY, 1L);
    Outcome out = d->run();
    // On failure the previous folder stays current, so later uploads still go to the last folder
    // that worked.
    if (out.ok()) d->folderPath = path;
    return out;
}

Outcome FtpSession::allocate(long long bytes) {
    d->prepare(d->folderPath);
    curl_easy_setopt(d->easy, CURLOPT_NOBODY, 1L);
    // The byte count is written in decimal: 1048576 gives "ALLO 1048576". libcurl sends quote
    // commands after the log-in, and a refusal by the server makes the request fail.
    curl_slist *commands = curl_slist_append(nullptr, ("ALLO " + std::to_string(bytes)).c_str());
    curl_easy_setopt(d->easy, CURLOPT_QUOTE, commands);
    Outcome out = d->run();
    // The list is detached from the handle before it is freed, so the handle never points at freed
    // memory.
    curl_easy_setopt(d->easy, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(commands);
    return out;
}

Outcome FtpSession::upload(const std::string &localPath, const std::string &remoteName) {
    if (hasControlCharacter(remoteName)) return refused("Il nome del file remoto");
    std::FILE *file = std::fopen(localPath.c_str(), "rb");
    if (!file) return {Outcome::Kind::Failed, "Impossibile leggere il file " + localPath};
    std::error_code ec;
    // When the size cannot be read, INFILESIZE stays unset and the upload still runs, without a
    // size announced.
    const auto size = std::filesystem::file_size(localPath, ec);
    // The whole name is escaped as one piece and appended to the folder path, which already ends
    // with '/': folder "/out/" and name "a b.txt" give "/out/a%20b.txt".
    char *escaped = curl_easy_escape(d->easy, remoteName.data(), static_cast<int>(remoteName.size()));
    const std::string path = d->folderPath + (escaped ? escaped : "");
    curl_free(escaped);
    d->prepare(path);
    curl_easy_setopt(d->easy, CURLOPT_UPLOAD, 1L);
    // prepare reset the read function, so libcurl's default reads this FILE* with fread. The file
    // stays open until run returns.
    curl_easy_setopt(d->easy, CURLOPT_READDATA, file);
    if (!ec) curl_easy_setopt(d->easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    Outcome out = d->run();
    std::fclose(file);
    return out;
}

Outcome FtpSession::quit() {
    // Without a live connection there is no one to say goodbye to, so this returns Done without a
    // request.
    if (!d->isConnected) return {};
    d->prepare(d->folderPath);
    curl_easy_setopt(d->easy, CURLOPT_NOBODY, 1L);
    // FORBID_REUSE makes libcurl close the connection after this request, and libcurl sends QUIT
    // when it closes an FTP connection.
    curl_easy_setopt(d->easy, CURLOPT_FORBID_REUSE, 1L);
    Outcome out = d->run();
    // Cleared whatever the outcome, since the connection is not used again.
    d->isConnected = false;
    return out;
}

bool FtpSession::connected() const { return d->isConnected; }

// ---- HTTP ----

namespace {
// Reports every byte as taken, so libcurl reads the whole answer and keeps nothing. A smaller
// return would stop the transfer with an error.
size_t discard(char *, size_t size, size_t count, void *) { return size * count; }
} // namespace

// Makes its own handles on each call, so no connection outlives the call. Every check comes before
// any handle exists, so nothing is sent when a value holds a control character.
Outcome httpGet(const HttpRequest &request, const WaitFunction &wait) {
    ensureCurl();
    if (hasControlCharacter(request.url)) return refused("L'indirizzo");
    for (const std::string &h : request.headers)
        if (hasControlCharacter(h)) return refused("Un'intestazione HTTP");
    if (hasControlCharacter(request.userAgent)) return refused("Lo user agent HTTP");
    Multi multi;
    CURL *easy = curl_easy_init();
    if (!easy || !multi.handle) {
        if (easy) curl_easy_cleanup(easy);
        return {Outcome::Kind::Failed, "libcurl non disponibile"};
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist *headers = nullptr;
    for (const std::string &h : request.headers) headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    // CURLOPT_PORT takes precedence over any port written in the URL.
    curl_easy_setopt(easy, CURLOPT_PORT, static_cast<long>(request.port));
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // headers stays null when request.headers is empty, and then no header option is set.
    if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (!request.userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    // No connect limit and no flag: only the wait function and libcurl's own timeouts end this
    // request.
    Outcome out = perform(multi.handle, easy, errorBuffer, wait, std::nullopt, nullptr);
    // The easy handle is cleaned up before the header list is freed, since it refers to the list
    // until then. Multi goes when the function returns.
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return out;
}

} // namespace bpx::net
