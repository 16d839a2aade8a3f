// The executable's entry: no command line is read.
#include "demarrage.hpp"
#include "fenetre_hote.hpp"
#include "ouvreur.hpp"
#include "plateforme.hpp"

// Calls preparerFil first, then fills a Lancement with the platform's data folder, message box,
// opener and window host, keeping the default probe and port range, and hands it to lancer.
int main() {
    tavolin::plateforme::preparerFil();
    tavolin::Lancement lancement;
    lancement.donnees = tavolin::plateforme::dossierDonnees();
    lancement.message = tavolin::plateforme::message;
    lancement.ouvrir = tavolin::ouvrir;
    lancement.fenetre = tavolin::hoteFenetre;
    return tavolin::lancer(lancement);
}
