#pragma once
// HTTP/1.1 as the page server speaks it: a request head read within fixed
// limits, its body skipped without being kept, and the head of an answer. No
// socket here: the reader pulls bytes from whatever source it is given.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavolin::http {

// What one request may take. Past them the answer is the status given, and the
// connection ends: nothing a client sends makes the server keep more than this.
inline constexpr size_t LIGNE_MAX = 8 * 1024;    // request line: 414
inline constexpr size_t ENTETES_MAX = 64 * 1024; // all header lines: 431
inline constexpr size_t LIGNES_MAX = 100;        // header lines: 431
inline constexpr size_t CORPS_MAX = 1024 * 1024; // body: 413

struct Requete {
    std::string methode;
    std::string chemin; // decoded, without the query
    bool http10 = false;
    bool garder = true; // the connection may carry another request
    bool tete = false;  // HEAD: the answer has no body
};

enum class Issue {
    Prete,  // a request, its body skipped
    Finie,  // the peer closed (or failed) between requests
    Erreur, // answer `statut`, then close
};

// Reads requests one after the other from a byte source, keeping at most its
// own small buffer and one head.
class Lecteur {
public:
    // Reads up to `taille` bytes into `tampon`; 0 or less: the peer is gone.
    using Source = std::function<long(char* tampon, size_t taille)>;
    // Writes bytes at once (the interim 100 Continue); false when it failed.
    using Puits = std::function<bool(std::string_view)>;

    Lecteur(Source source, Puits puits);

    Issue lire(Requete& requete);
    int statut() const { return statut_; }
    // After an error answer: reads and drops what the peer still sends, up to a
    // bound, so that closing does not reset the connection over the answer.
    // False when the peer was still sending at the bound.
    bool vider();
    // True when bytes of a next request are already here (pipelining).
    bool enAttente() const { return debut < fin; }

private:
    bool remplir();
    // One line without its end, at most `max` bytes; false with statut_ set or
    // at the end of the stream (then `vide` tells whether nothing came).
    bool ligne(std::string& sortie, size_t max, int statutTrop, bool& vide);
    bool sauter(size_t n);
    bool sauterMorceaux();
    Issue erreur(int statut);

    Source source;
    Puits puits;
    std::vector<char> tampon;
    size_t debut = 0;
    size_t fin = 0;
    int statut_ = 0;
};

// The path of a request target: origin form ("/a?b") or absolute form
// ("http://127.0.0.1:47821/a?b"), percent-decoded, without its query. Empty when
// the target is neither ("*", garbage).
std::string cheminDeLaCible(std::string_view cible);

// "Tue, 15 Dec 2026 06:42:32 GMT".
std::string dateHttp(std::chrono::system_clock::time_point instant);

std::string_view raison(int statut);

struct Entete {
    std::string_view nom;
    std::string_view valeur;
};

// A whole answer head, headers in the order given, with the length and date.
std::string teteReponse(int statut, const std::vector<Entete>& entetes, size_t longueur,
                        std::string_view date);

} // namespace tavolin::http
