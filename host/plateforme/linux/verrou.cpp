// The data folder's lock on Linux: flock on a file of the folder. The lock
// belongs to the open file, which the system closes when the process dies.
#include "plateforme.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavolin::plateforme {

VerrouDossier::VerrouDossier(const std::filesystem::path& dossier) {
    // Close-on-exec: the link opener's children must not carry the lock on.
    const int fd = ::open((dossier / "tavolin.verrou").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) etat_ = Etat::DejaTenu;
        ::close(fd);
        return;
    }
    poignee = fd;
    etat_ = Etat::Tenu;
}

VerrouDossier::~VerrouDossier() {
    if (poignee >= 0) ::close(static_cast<int>(poignee));
}

} // namespace tavolin::plateforme
