#pragma once
// The system's sockets, seen only by the page server and the start-up probe:
// the same names on every platform (windows/prises/prises.hpp), so that their
// code is shared. Raw calls (bind, listen, accept, recv, poll structures) are
// the system's own; what differs between systems is wrapped here.
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tavolin {

using socket_t = int;
inline constexpr socket_t INVALID_SOCKET = -1;

namespace prises {

// A TCP socket over IPv4 that the programs the tool starts do not inherit.
inline socket_t nouvelle() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

inline int fermer(socket_t s) { return ::close(s); }

// Ends both directions; a thread blocked on the socket returns.
inline int couper(socket_t s) { return ::shutdown(s, SHUT_RDWR); }

inline void nonBloquante(socket_t s, bool oui) {
    const int drapeaux = ::fcntl(s, F_GETFL, 0);
    ::fcntl(s, F_SETFL, oui ? (drapeaux | O_NONBLOCK) : (drapeaux & ~O_NONBLOCK));
}

// Below 0 on failure, 0 at the end, interrupted calls resumed.
inline long lire(socket_t s, char* tampon, std::size_t taille) {
    for (;;) {
        const auto n = ::recv(s, tampon, taille, 0);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

// A peer that closes mid-answer ends that connection, not the process.
inline long envoyer(socket_t s, const char* octets, std::size_t taille) {
    for (;;) {
        const auto n = ::send(s, octets, taille, MSG_NOSIGNAL);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

// After a call on a non-blocking socket failed: false when it only could not
// finish at once.
inline bool erreurDeConnexion() { return errno != EINPROGRESS; }

// The system's poll, with a time limit in milliseconds.
inline int attendre(pollfd* ensemble, std::size_t nombre, int ms) {
    for (;;) {
        const int n = ::poll(ensemble, nombre, ms);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Every receive and send waits at most `delai`.
inline void delais(socket_t s, std::chrono::microseconds delai) {
    timeval t{};
    t.tv_sec = static_cast<decltype(t.tv_sec)>(delai.count() / 1000000);
    t.tv_usec = static_cast<decltype(t.tv_usec)>(delai.count() % 1000000);
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

} // namespace prises
} // namespace tavolin
