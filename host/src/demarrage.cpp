#include "demarrage.hpp"

#include "page.hpp"
#include "plateforme.hpp"
#include "serveur.hpp"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavolin {

bool dejaOuvert(int port) {
    using horloge = std::chrono::steady_clock;
    const auto echeance = horloge::now() + DELAI_SONDE;

    httplib::Client client("127.0.0.1", port);
    client.set_address_family(AF_INET);
    client.set_connection_timeout(DELAI_SONDE);
    client.set_read_timeout(DELAI_SONDE);
    client.set_write_timeout(DELAI_SONDE);

    // The library bounds each step, not the whole request: a peer that sends its
    // answer a byte at a time would hold the start-up for ever. A watcher cuts
    // the socket at the deadline.
    std::mutex verrou;
    std::condition_variable fini;
    bool termine = false;
    std::thread veilleur([&] {
        std::unique_lock attente(verrou);
        if (fini.wait_until(attente, echeance, [&] { return termine; })) return;
        // Until the request notices: the cut only reaches a socket in use.
        while (!termine) {
            attente.unlock();
            client.stop();
            attente.lock();
            fini.wait_for(attente, std::chrono::milliseconds(5), [&] { return termine; });
        }
    });

    int statut = 0;
    client.Get(
        std::string(ROUTE_SONDE), httplib::Headers{},
        [&](const httplib::Response& reponse) {
            statut = reponse.status;
            return false; // the body is not read
        },
        [](const char*, size_t) { return false; });
    {
        std::lock_guard garde(verrou);
        termine = true;
    }
    fini.notify_all();
    veilleur.join();
    return statut == 200;
}

Reclamation reclamer(Serveur& serveur, Plage plage, const std::function<bool(int)>& sonde) {
    for (int port = plage.premier; port <= plage.dernier; ++port) {
        if (serveur.ouvrir(port)) return {Issue::Reclame, port};
        if (sonde(port)) return {Issue::DejaOuvert, port};
    }
    return {Issue::SansPort};
}

int lancer(const Lancement& lancement) {
    // Raised first: the cap of the server's connections follows from it.
    Serveur serveur(page(), plafondConnexions(plateforme::leverLimiteFichiers()));
    const auto reclamation = reclamer(serveur, lancement.plage, lancement.sonde);
    switch (reclamation.issue) {
    case Issue::DejaOuvert:
        lancement.message(std::string(TITRE_MESSAGE), std::string(MESSAGE_DEJA_OUVERT));
        return 0;
    case Issue::SansPort:
        lancement.message(std::string(TITRE_MESSAGE),
                          std::string(MESSAGE_SANS_PORT) + std::string(ADRESSE_EN_LIGNE));
        lancement.ouvrir(std::string(ADRESSE_EN_LIGNE));
        return 0;
    case Issue::Reclame:
        break;
    }
    serveur.demarrer();
    return lancement.fenetre(reclamation.port);
}

} // namespace tavolin
