#include "demarrage.hpp"

#include "page.hpp"
#include "plateforme.hpp"
#include "serveur.hpp"

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tavolin {

std::string empreinteDossier(const std::filesystem::path& dossier) {
    std::error_code erreur;
    std::filesystem::path chemin = std::filesystem::absolute(dossier, erreur);
    if (erreur) chemin = dossier;
    chemin = chemin.lexically_normal();
    if (!chemin.has_filename()) chemin = chemin.parent_path();
    std::uint64_t h = 14695981039346656037ull;
    for (char8_t c : chemin.u8string()) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    static constexpr char CHIFFRES[] = "0123456789abcdef";
    std::string texte(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) texte[static_cast<size_t>(i)] = CHIFFRES[h & 15];
    return texte;
}

bool dejaOuvert(int port, std::string_view empreinte) {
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
    std::string nomme;
    client.Get(
        std::string(ROUTE_SONDE), httplib::Headers{},
        [&](const httplib::Response& reponse) {
            statut = reponse.status;
            nomme = reponse.get_header_value(std::string(ENTETE_DOSSIER));
            return false; // the body is not read
        },
        [](const char*, size_t) { return false; });
    {
        std::lock_guard garde(verrou);
        termine = true;
    }
    fini.notify_all();
    veilleur.join();
    return statut == 200 && (nomme.empty() || nomme == empreinte);
}

Reclamation reclamer(Serveur& serveur, Plage plage, const std::function<bool(int)>& sonde) {
    struct Sondee {
        int port;
        std::future<bool> reponse;
    };
    std::vector<Sondee> sondees;
    int pris = 0;
    for (int port = plage.premier; port <= plage.dernier; ++port) {
        if (serveur.ouvrir(port)) {
            pris = port;
            break;
        }
        std::future<bool> reponse;
        try {
            reponse = std::async(std::launch::async, sonde, port);
        } catch (const std::system_error&) {
            reponse = std::async(std::launch::deferred, sonde, port); // no thread: in turn
        }
        sondees.push_back({port, std::move(reponse)});
    }
    for (auto& s : sondees) {
        if (s.reponse.get()) {
            serveur.rendre();
            return {Issue::DejaOuvert, s.port};
        }
    }
    if (pris) return {Issue::Reclame, pris};
    return {Issue::SansPort};
}

int lancer(const Lancement& lancement) {
    // Held until the window is gone: declared before the server, so it ends last.
    std::optional<plateforme::VerrouDossier> verrou;
    std::string empreinte;
    if (!lancement.donnees.empty()) {
        std::error_code ignoree; // the lock says what it could do
        std::filesystem::create_directories(lancement.donnees, ignoree);
        verrou.emplace(lancement.donnees);
        if (verrou->etat() == plateforme::VerrouDossier::Etat::DejaTenu) {
            lancement.message(std::string(TITRE_MESSAGE), std::string(MESSAGE_DEJA_OUVERT));
            return 0;
        }
        empreinte = empreinteDossier(lancement.donnees);
    }
    // Raised first: the cap of the server's connections follows from it.
    Serveur serveur(page(), plafondConnexions(plateforme::leverLimiteFichiers()));
    serveur.nommerDossier(empreinte);
    const auto reclamation =
        reclamer(serveur, lancement.plage, [&](int port) { return lancement.sonde(port, empreinte); });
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
