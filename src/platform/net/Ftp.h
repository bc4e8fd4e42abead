// FTP sessions and plain HTTP GETs on libcurl, driven from the caller's thread: while a transfer waits
// on the network the caller's wait function runs about every 50 ms (a window processes its events
// there, a watchdog counts), and answering false abandons the transfer at once. Credentials travel only
// in libcurl's own options, never in a URL, so no address or message carries them; the commands a
// session sends can be watched through a command log, which shows the password command as
// "PASS ********".
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bpx::net {

// Called while a transfer waits; false abandons it.
using WaitFunction = std::function<bool()>;
// One command sent to the server, without its line end.
using CommandLog = std::function<void(const std::string &command)>;

struct Outcome {
    enum class Kind { Done, Failed, TimedOut, Abandoned };
    Kind kind = Kind::Done;
    std::string message;   // libcurl's explanation of a failure (never holds credentials)
    bool ok() const { return kind == Kind::Done; }
};

enum class FtpMode { Passive, Active };

struct FtpSettings {
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    FtpMode mode = FtpMode::Passive;
};

// The password command as a log may show it.
std::string maskedCommand(const std::string &command);

// True when the text holds a control character (below blank, or DEL). Such a character in a value that
// goes into an FTP or HTTP command would end the command there and send the rest as one more: a
// password "x\r\nDELE f" deletes a file, and the rest travels in clear. Every value a session sends is
// checked before anything goes out; the refusal names what was wrong, never the value.
bool hasControlCharacter(const std::string &text);

// Files of a folder whose names match a mask with '*' and '?' (letter case ignored, as on the
// product's system), regular files only, sorted by name.
std::vector<std::string> matchingFiles(const std::string &folder, const std::string &mask);

class FtpSession {
public:
    explicit FtpSession(FtpSettings settings);
    ~FtpSession();   // drops the connection without a word to the server; call quit() first
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    void setWait(WaitFunction wait);
    void setCommandLog(CommandLog log);

    // Connection and log-in (refused before any connection when the user or the password holds a
    // control character). tcpConnectTimeout limits the wait for the server's socket to accept
    // (nullopt: libcurl's default); once it has, the greeting and the log-in are waited for as long
    // as the wait function allows.
    Outcome connect(std::optional<std::chrono::milliseconds> tcpConnectTimeout = std::nullopt);
    // The remote folder of the following commands ("dir/sub" relative to the log-in folder,
    // "/dir/sub" from the root); changed on the server at once, so that a missing folder fails here.
    Outcome changeDir(const std::string &folder);
    // Announces the size of the next upload (ALLO) in the current folder.
    Outcome allocate(long long bytes);
    // Stores a local file under remoteName in the current folder, in binary mode, replacing it.
    Outcome upload(const std::string &localPath, const std::string &remoteName);
    // Says goodbye (QUIT) and closes the connection.
    Outcome quit();
    bool connected() const;

    struct Impl;
private:
    std::unique_ptr<Impl> d;
};

struct HttpRequest {
    std::string url;                       // "http://host/path?query"
    int port = 80;
    std::vector<std::string> headers;      // "Name: value"
    std::string userAgent;                 // empty: none sent
};

// A GET whose answer is read and thrown away; any answer of the server is Done.
Outcome httpGet(const HttpRequest &request, const WaitFunction &wait);

} // namespace bpx::net
