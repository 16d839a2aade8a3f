#include "fenetre_hote.hpp"

#include "demarrage.hpp"
#include "ouvreur.hpp"
#include "plateforme.hpp"
#include "pont.hpp"

#include <filesystem>
#include <string>
#include <system_error>

namespace tavolin {

namespace {

constexpr const char* TITRE = "Tavolin \u00B7 Elvarin";
constexpr int LARGEUR = 1280;
constexpr int HAUTEUR = 860;
constexpr const char* SANS_MOTEUR =
    "Cet ordinateur n'a pas le composant Microsoft Edge WebView2 (pr\u00E9sent d'office sur "
    "Windows 11).\n\nVous pouvez utiliser l'outil en ligne : ";

} // namespace

int hoteFenetre(int port) {
    namespace pf = plateforme;

    const std::filesystem::path donnees = pf::dossierDonnees();
    std::error_code ignoree; // the web view is told the path all the same
    std::filesystem::create_directories(donnees, ignoree);

    Pont pont;
    pf::FenetreWeb fenetre;
    pf::FenetreWeb::Reglages reglages;
    reglages.titre = TITRE;
    reglages.largeur = LARGEUR;
    reglages.hauteur = HAUTEUR;
    reglages.donnees = donnees;

    // A reply never runs inside the page's event: it waits for the loop's next turn.
    auto reception = [&](const std::string& message) {
        if (auto script = pont.traiter(message)) {
            pont.enfiler([&fenetre, script = std::move(*script)] { fenetre.executerScript(script); });
            fenetre.reveiller();
        }
    };
    auto reveil = [&] {
        for (auto& tache : pont.prendre()) tache();
    };

    switch (fenetre.creer(reglages, reception, reveil)) {
    case pf::FenetreWeb::Creation::SansMoteur:
        pf::message(std::string(TITRE_MESSAGE), SANS_MOTEUR + std::string(ADRESSE_EN_LIGNE));
        ouvrir(std::string(ADRESSE_EN_LIGNE));
        return 0;
    case pf::FenetreWeb::Creation::Fermee:
        return 0; // the user asked for the window to close
    case pf::FenetreWeb::Creation::Prete:
        break;
    }

    fenetre.scriptDocument(pf::shimMessage());
    pont.lier("elvOuvrir", [](const std::string& adresse) { ouvrir(adresse); });
    fenetre.scriptDocument(Pont::stub("elvOuvrir"));
    fenetre.scriptDocument(std::string(SCRIPT_INTERCEPTION));
    fenetre.naviguer("http://127.0.0.1:" + std::to_string(port) + "/");
    fenetre.executer();
    return 0;
}

} // namespace tavolin
