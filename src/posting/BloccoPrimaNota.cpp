// The journal lock file. The lock goes with the descriptor: closing it (or the end of the process, even a
// killed one) gives the journal back, so a crash never leaves the journal locked.
#include "posting/BloccoPrimaNota.h"

#include "common/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace bpx {

BloccoPrimaNota::BloccoPrimaNota(const std::string &cartellaPNota)
    : m_percorso(joinPath(cartellaPNota, "lock")) {
    const int fd = ::open(m_percorso.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    // Truncated only once held, so that a second poster never touches the file of the first.
    if (::ftruncate(fd, 0) != 0) {
        // An empty file is what the product leaves; a file that cannot be emptied still guards the journal.
    }
    m_fd = fd;
}

BloccoPrimaNota::~BloccoPrimaNota() {
    if (m_fd >= 0) ::close(m_fd);
}

} // namespace bpx
