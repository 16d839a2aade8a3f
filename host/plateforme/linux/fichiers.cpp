// Linux file writing, whole or not at all: mkstemp beside the target, write,
// fsync, rename over the target, then fsync the folder so the rename itself is
// on the disk.
#include "plateforme.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavolin::plateforme {

bool ecrireAtomique(const std::filesystem::path& cible, std::string_view contenu, std::string& erreur) {
    const std::string modele = cible.string() + ".XXXXXX";
    std::vector<char> temporaire(modele.begin(), modele.end());
    temporaire.push_back('\0');
    auto echec = [&erreur](const char* etape) {
        erreur = std::string(etape) + " : " + std::strerror(errno);
        return false;
    };

    // Created with mode 0600: the record is the user's alone.
    const int fd = ::mkostemp(temporaire.data(), O_CLOEXEC);
    if (fd < 0) return echec("création du fichier temporaire");
    auto abandonner = [&](const char* etape) {
        const int cause = errno;
        ::close(fd);
        ::unlink(temporaire.data());
        errno = cause;
        return echec(etape);
    };

    const char* debut = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, debut, reste);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandonner("écriture");
        }
        debut += n;
        reste -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return abandonner("vidage sur le disque");
    if (::close(fd) != 0) {
        const int cause = errno;
        ::unlink(temporaire.data());
        errno = cause;
        return echec("fermeture");
    }
    if (::rename(temporaire.data(), cible.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temporaire.data());
        errno = cause;
        return echec("remplacement");
    }
    // The new name is only durable once the folder is flushed; a failure here
    // leaves a whole file all the same, so it is not reported.
    const std::string dossier = cible.has_parent_path() ? cible.parent_path().string() : std::string(".");
    const int d = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return true;
}

} // namespace tavolin::plateforme
