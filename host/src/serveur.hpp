#pragma once
// The loopback page server: the page on "/", the probe route, the embedded
// assets at their fixed paths (actifs.hpp), not-found for the rest. Reads only
// constant data. Connections are kept alive as long as the peer wants, with no
// read time-out, but never more than its cap: the one that has moved nothing
// for the longest gives way to a new one. An answer that the peer stops
// reading ends after DELAI_ECRITURE.
#include "connexions.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace tavolin {

inline constexpr std::string_view ROUTE_SONDE = "/elvarin-relances";
inline constexpr std::string_view TYPE_PAGE = "text/html; charset=utf-8";
inline constexpr std::string_view CACHE_PAGE = "no-store";
// No frame of another origin or scheme in the page, nor any navigation of one:
// the engine stops them itself, before any request or hand-over to the opener
// (WebKitGTK does not say which frame a navigation is for).
inline constexpr std::string_view POLITIQUE_PAGE = "frame-src 'self' blob:";
inline constexpr std::string_view TYPE_INTROUVABLE = "text/plain; charset=utf-8";
inline constexpr std::string_view CORPS_INTROUVABLE = "404 page not found\n";
// The probe's answer names the data folder of the tool that serves it (its
// print, see empreinteDossier), so that another user's tool is told apart.
inline constexpr std::string_view ENTETE_DOSSIER = "X-Elvarin-Dossier";
inline constexpr std::chrono::seconds DELAI_ECRITURE{10};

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

    // Gives back the port that `ouvrir` took, before `demarrer`.
    void rendre();

    // The data folder's print, said by the probe route from then on.
    void nommerDossier(std::string empreinte);

    // Serves the opened socket on a thread of its own and returns at once.
    void demarrer();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace tavolin
