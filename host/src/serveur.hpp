#pragma once
// The loopback page server: the page on "/", the probe route, the embedded
// assets at their fixed paths (actifs.hpp), not-found for the rest. Reads only
// constant data; one thread per connection, kept alive as long
// as the peer wants, with no time-out of any kind, but never more connections
// than its cap: the one idle the longest gives way to a new one.
#include "connexions.hpp"

#include <memory>
#include <string_view>

namespace tavolin {

inline constexpr std::string_view ROUTE_SONDE = "/elvarin-relances";
inline constexpr std::string_view TYPE_PAGE = "text/html; charset=utf-8";
inline constexpr std::string_view CACHE_PAGE = "no-store";
inline constexpr std::string_view TYPE_INTROUVABLE = "text/plain; charset=utf-8";
inline constexpr std::string_view CORPS_INTROUVABLE = "404 page not found\n";

class Serveur {
public:
    // `page` must outlive the server (the embedded page does).
    explicit Serveur(std::string_view page, size_t plafond = plafondConnexions(0));
    // Stops accepting, ends every open connection and waits for their threads.
    ~Serveur();
    Serveur(const Serveur&) = delete;
    Serveur& operator=(const Serveur&) = delete;

    // Opens the listening socket on 127.0.0.1:port with no option that shares
    // an address, so that a port held by anyone makes it fail. Once it succeeds,
    // connections queue up even before `demarrer`.
    bool ouvrir(int port);

    // Serves the opened socket on a thread of its own and returns at once.
    void demarrer();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace tavolin
