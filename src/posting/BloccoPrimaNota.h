// The journal's lock: the empty file "lock" in the folder of PNOTA.DB, opened for writing by whoever
// posts and held until the posting engine goes. On the product's platform a file open for writing
// cannot be opened so a second time; here the same guard is an exclusive flock() on that file, taken
// without waiting, so a second poster (in this process or another) finds the journal in use.
#pragma once
#include <string>

namespace bpx {

class BloccoPrimaNota {
public:
    // Tries to take the lock; never throws and shows nothing. Acquisito() tells the outcome.
    explicit BloccoPrimaNota(const std::string &cartellaPNota);
    ~BloccoPrimaNota();
    BloccoPrimaNota(const BloccoPrimaNota &) = delete;
    BloccoPrimaNota &operator=(const BloccoPrimaNota &) = delete;

    bool Acquisito() const { return m_fd >= 0; }
    const std::string &percorso() const { return m_percorso; }

private:
    std::string m_percorso;
    int m_fd = -1;
};

} // namespace bpx
