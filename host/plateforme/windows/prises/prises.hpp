#pragma once
// The system's sockets, seen only by the page server and the start-up probe:
// the same names on every platform (linux/prises/prises.hpp), so that their
// code is shared. Raw calls (bind, listen, accept, recv, poll structures) are
// the system's own; what differs between systems is wrapped here.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstddef>

#ifndef WSA_FLAG_NO_HANDLE_INHERIT
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif

namespace tavolin {

using socket_t = SOCKET;

namespace prises {

// Winsock is started once per process, before any socket is made.
inline const struct Winsock final {
    Winsock() {
        WSADATA donnees;
        valide = WSAStartup(MAKEWORD(2, 0), &donnees) == 0;
    }
    ~Winsock() {
        if (valide) WSACleanup();
    }
    bool valide = false;
} winsock;

// A TCP socket over IPv4 that the programs the tool starts do not inherit.
inline socket_t nouvelle() {
    const socket_t s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                  WSA_FLAG_NO_HANDLE_INHERIT | WSA_FLAG_OVERLAPPED);
    // Systems before Windows 7 SP1 know no such flag.
    return s != INVALID_SOCKET ? s : ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

inline int fermer(socket_t s) { return ::closesocket(s); }

// Ends both directions; a thread blocked on the socket returns.
inline int couper(socket_t s) { return ::shutdown(s, SD_BOTH); }

inline void nonBloquante(socket_t s, bool oui) {
    u_long mode = oui ? 1 : 0;
    ::ioctlsocket(s, FIONBIO, &mode);
}

// Below 0 on failure, 0 at the end.
inline long lire(socket_t s, char* tampon, std::size_t taille) {
    return ::recv(s, tampon, static_cast<int>(taille), 0);
}

inline long envoyer(socket_t s, const char* octets, std::size_t taille) {
    return ::send(s, octets, static_cast<int>(taille), 0);
}

// After a call on a non-blocking socket failed: false when it only could not
// finish at once.
inline bool erreurDeConnexion() { return WSAGetLastError() != WSAEWOULDBLOCK; }

// The system's poll, with a time limit in milliseconds.
inline int attendre(pollfd* ensemble, std::size_t nombre, int ms) {
    return WSAPoll(ensemble, static_cast<ULONG>(nombre), ms);
}

// Every receive and send waits at most `delai`.
inline void delais(socket_t s, std::chrono::microseconds delai) {
    const DWORD ms = static_cast<DWORD>(delai.count() / 1000);
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

} // namespace prises
} // namespace tavolin
