#include "fenetre_hote.hpp"

#include "demarrage.hpp"
#include "fil_de_fond.hpp"
#include "navigation.hpp"
#include "ouvreur.hpp"
#include "pieces.hpp"
#include "plateforme.hpp"
#include "pont.hpp"
#include "registre.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace tavolin {

namespace {

constexpr const char* TITRE = "Tavolin \u00B7 Elvarin";
constexpr int LARGEUR = 1280;
constexpr int HAUTEUR = 860;
constexpr const char* SANS_ECRAN =
    "Tavolin ne peut pas s'afficher : aucun \u00E9cran graphique n'est disponible (ni DISPLAY ni "
    "WAYLAND_DISPLAY).\n\nOuvrez une session graphique, puis relancez Tavolin.";

// How long a close waits for the page to write what it has pending.
constexpr std::chrono::milliseconds DELAI_FERMETURE{1000};

// A call or reply of this size carries a whole record: once its copies are
// freed, the heaps give their room back (see plateforme::rendreMemoire).
constexpr std::size_t TEXTE_GRAND = 1024 * 1024;

} // namespace

std::string scriptHote(const std::filesystem::path& dossier) {
    const auto chemin = dossier.u8string();
    const nlohmann::json hote = {{"plateforme", plateforme::nomPlateforme()},
                                 {"dossier", std::string(chemin.begin(), chemin.end())}};
    // A path that is not UTF-8 (Linux allows it) is shown with its odd bytes replaced.
    return "window.elvHote=Object.freeze(" +
           hote.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
}

// Run in the page when the user closes the window: the page's own function
// settles once everything pending is written, then the page answers through
// the bridge. A page without the function answers at once; a page that cannot
// answer (still loading, hung) is closed when the delay is over.
const std::string_view SCRIPT_FERMETURE = R"js((function() {
  var pret = function() { if (typeof window.elvPretAFermer === 'function') window.elvPretAFermer(); };
  try {
    var avant = window.elvAvantFermeture;
    Promise.resolve(typeof avant === 'function' ? avant() : null).then(pret, pret);
  } catch (erreur) {
    pret();
  }
})();)js";

int hoteFenetre(int port) {
    namespace pf = plateforme;

    const std::filesystem::path donnees = pf::dossierDonnees();
    std::error_code ignoree; // the web view is told the path all the same
    std::filesystem::create_directories(donnees, ignoree);

    Pont pont;
    pf::FenetreWeb fenetre;
    Registre registre(donnees, pf::ecrireAtomique);
    Pieces pieces(donnees, pf::ecrireAtomique);
    // A reply carrying a whole record: the loop gives the heaps' room back once it is handed over.
    std::atomic<bool> grandeReponse = false;
    // Declared last, so that it ends first: the writes still queued are done
    // while everything they use is there.
    FilDeFond appels;
    pf::FenetreWeb::Reglages reglages;
    reglages.titre = TITRE;
    reglages.titreDialogues = TITRE_MESSAGE;
    reglages.largeur = LARGEUR;
    reglages.hauteur = HAUTEUR;
    reglages.donnees = donnees;
    const std::string adresse = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::string origine = origineDe(adresse);
    // A file dropped on the window goes to the page, which takes a quote's PDF
    // on its open form and nothing elsewhere.
    reglages.depotFichier = [&fenetre](const std::filesystem::path& fichier, int x, int y) {
        if (auto script = scriptDepot(fichier, x, y)) fenetre.executerScript(*script);
    };
    reglages.aiguillage = [origine](const std::string& cible, Demande demande) {
        switch (deciderNavigation(cible, origine, demande)) {
        case Decision::Garder:
            return true;
        case Decision::Ouvreur:
            ouvrir(cible);
            return false;
        case Decision::Refuser:
            return false;
        }
        return false;
    };

    // Calls are handled in order away from the window's loop (a record of
    // several megabytes is parsed and written there); replies go back to the
    // loop, never inside the page's event.
    auto reception = [&](const std::string& message, const std::string& source) {
        // Only the tool's own page, in the top frame, may open anything.
        if (!memeOrigine(source, origine)) return;
        appels.confier([&pont, &fenetre, &grandeReponse, texte = message]() mutable {
            auto reponse = pont.traiter(texte);
            const bool grand = texte.size() > TEXTE_GRAND;
            std::string().swap(texte); // the call's copy is not kept with the task
            if (reponse) {
                if (reponse->contenu.size() > TEXTE_GRAND) grandeReponse = true;
                pont.enfiler([&fenetre, r = std::move(*reponse)] {
                    if (r.genre == Pont::Reponse::Genre::Texte)
                        fenetre.remettre(r.contenu);
                    else
                        fenetre.executerScript(r.contenu);
                });
                fenetre.reveiller();
            }
            if (grand) pf::rendreMemoire();
        });
    };
    auto reveil = [&] {
        {
            auto taches = pont.prendre();
            for (auto& tache : taches) tache();
        } // the replies are freed here, before the heaps give their room back
        if (grandeReponse.exchange(false)) pf::rendreMemoire();
    };

    switch (fenetre.creer(reglages, reception, reveil)) {
    case pf::FenetreWeb::Creation::SansMoteur:
        pf::message(std::string(TITRE_MESSAGE), pf::texteSansMoteur() + std::string(ADRESSE_EN_LIGNE));
        ouvrir(std::string(ADRESSE_EN_LIGNE));
        return 0;
    case pf::FenetreWeb::Creation::SansEcran:
        // Nothing could show the online version either.
        pf::message(std::string(TITRE_MESSAGE), SANS_ECRAN);
        return 1;
    case pf::FenetreWeb::Creation::Fermee:
        return 0; // the user asked for the window to close
    case pf::FenetreWeb::Creation::Prete:
        break;
    }

    // Closing asks the page first; its answer, or the end of the delay, closes.
    std::atomic<bool> fermeture = false;
    auto fermerMaintenant = [&] {
        pont.enfiler([&fenetre] { fenetre.fermer(); });
        fenetre.reveiller();
    };
    fenetre.surDemandeFermeture([&] {
        if (!fermeture) {
            fermeture = true;
            fenetre.executerScript(std::string(SCRIPT_FERMETURE));
            fenetre.plusTard(DELAI_FERMETURE, [&fenetre] { fenetre.fermer(); });
        }
        return false;
    });

    fenetre.scriptDocument(pf::shimMessage());
    fenetre.scriptDocument(scriptHote(donnees));
    // The opener runs on the window's loop, where the platform expects it.
    pont.lier("elvOuvrir", [&](const std::string& adresse) {
        pont.enfiler([adresse] { ouvrir(adresse); });
        fenetre.reveiller();
    });
    lierRegistre(pont, registre);
    lierPieces(
        pont, pieces,
        [&](const std::filesystem::path& fichier) {
            pont.enfiler([chemin = texteChemin(fichier)] { pf::lancerGestionnaire(chemin); });
            fenetre.reveiller();
        },
        [](const Courriel& c) { return pf::envoyerCourriel(c.adresse, c.sujet, c.texte, c.piece); });
    // Not inside the page's event: the window goes on the loop's next turn.
    pont.lier("elvPretAFermer", 0, [&](const nlohmann::json&) {
        if (fermeture) fermerMaintenant();
        return nlohmann::json();
    });
    fenetre.scriptDocument(Pont::stub("elvOuvrir"));
    for (std::string_view nom : METHODES_REGISTRE) fenetre.scriptDocument(Pont::stub(std::string(nom)));
    for (std::string_view nom : METHODES_PIECES) fenetre.scriptDocument(Pont::stub(std::string(nom)));
    fenetre.scriptDocument(Pont::stub("elvPretAFermer"));
    fenetre.scriptDocument(std::string(SCRIPT_INTERCEPTION));
    fenetre.naviguer(adresse);
    fenetre.executer();
    return 0;
}

} // namespace tavolin
