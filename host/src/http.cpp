/*
 * Parses requests from a pulled byte stream and builds answer heads. Lecteur keeps one buffer with
 * a live window from debut to fin. ligne and sauter consume that window and call remplir when it
 * runs dry, so no more than one line is kept at a time. lire reads the request line, then the
 * headers under the limits, then skips any body by length or by chunks. Each failure leaves a
 * status in statut_ for the caller to answer before vider drains the peer.
 */
#include "http.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tavolin::http {

namespace {

constexpr size_t TAILLE_TAMPON = 16 * 1024;

std::string minuscules(std::string_view t) {
    std::string r(t);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    return r;
}

std::string_view rogner(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

// A method or header name: one or more HTTP token characters, so spaces, colons and control bytes
// are refused.
bool jeton(std::string_view t) {
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(), [](unsigned char c) {
        return std::isalnum(c) ||
               std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

// Whether a comma-separated header value holds this token (any case).
bool contientJeton(std::string_view valeur, std::string_view cherche) {
    const std::string v = minuscules(valeur);
    size_t i = 0;
    // The loop runs one step past the last comma so the final element is checked too: "keep-alive,
    // Close" searched for "close" trims " close" and matches.
    while (i <= v.size()) {
        const size_t j = std::min(v.find(',', i), v.size());
        if (rogner(std::string_view(v).substr(i, j - i)) == cherche) return true;
        i = j + 1;
    }
    return false;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A Content-Length: digits only, no sign, and small enough to read as a number.
bool longueur(std::string_view valeur, size_t& n) {
    valeur = rogner(valeur);
    // More than 18 digits is refused before the loop, so the sum stays under 10^18; lire turns
    // anything over CORPS_MAX into 413.
    if (valeur.empty() || valeur.size() > 18) return false;
    n = 0;
    for (char c : valeur) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

} // namespace

Lecteur::Lecteur(Source s, Puits p) : source(std::move(s)), puits(std::move(p)), tampon(TAILLE_TAMPON) {}

bool Lecteur::remplir() {
    // An emptied window is moved back to the start, so each read gets the whole free tail of the
    // buffer.
    if (debut == fin) debut = fin = 0;
    const long n = source(tampon.data() + fin, tampon.size() - fin);
    if (n <= 0) return false;
    fin += static_cast<size_t>(n);
    return true;
}

Issue Lecteur::erreur(int statut) {
    statut_ = statut;
    return Issue::Erreur;
}

// Each buffered piece is appended to sortie, so a line may span several refills and grow longer
// than the buffer; the check runs before each append, so sortie never holds more than max + 1
// bytes.
bool Lecteur::ligne(std::string& sortie, size_t max, int statutTrop, bool& vide) {
    sortie.clear();
    vide = true;
    for (;;) {
        const char* d = tampon.data() + debut;
        const char* f = tampon.data() + fin;
        const char* nl = std::find(d, f, '\n');
        const size_t pris = static_cast<size_t>(nl - d);
        if (sortie.size() + pris > max + 1) { // +1: the CR before the LF
            statut_ = statutTrop;
            return false;
        }
        sortie.append(d, pris);
        if (pris) vide = false;
        if (nl != f) {
            debut += pris + 1;
            vide = false;
            if (!sortie.empty() && sortie.back() == '\r') sortie.pop_back();
            if (sortie.size() > max) {
                statut_ = statutTrop;
                return false;
            }
            return true;
        }
        // No LF yet: the buffered bytes now live in sortie, so the window is emptied before
        // refilling.
        debut = fin = 0;
        // An end of stream in the middle of a line leaves statut_ at 0; vide then tells whether
        // any byte of the line had come.
        if (!remplir()) return false;
    }
}

bool Lecteur::sauter(size_t n) {
    while (n > 0) {
        if (debut == fin && !remplir()) return false;
        const size_t pris = std::min(n, fin - debut);
        debut += pris;
        n -= pris;
    }
    return true;
}

// A chunked body, read and dropped; its size counts against the body limit.
bool Lecteur::sauterMorceaux() {
    size_t total = 0;
    std::string l;
    bool vide;
    for (;;) {
        // Keeps any status ligne already set, otherwise 400 for a stream that ended mid-body.
        if (!ligne(l, 1024, 400, vide)) return statut_ = statut_ ? statut_ : 400, false;
        const std::string_view taille = rogner(std::string_view(l).substr(0, l.find(';')));
        // At most eight hex digits, so one chunk is at most 0xFFFFFFFF bytes; the running total is
        // checked against CORPS_MAX after each one.
        if (taille.empty() || taille.size() > 8) return statut_ = 400, false;
        size_t n = 0;
        for (char c : taille) {
            const int h = hex(c);
            if (h < 0) return statut_ = 400, false;
            n = n * 16 + static_cast<size_t>(h);
        }
        total += n;
        if (total > CORPS_MAX) return statut_ = 413, false;
        if (n == 0) break;
        if (!sauter(n)) return statut_ = 400, false;
        // Each chunk's data ends with CRLF: ligne with max 0 accepts only an empty line or a lone
        // CR.
        if (!ligne(l, 0, 400, vide) || !l.empty()) return statut_ = 400, false;
    }
    // Trailer lines, within the header limits, until the empty line.
    size_t lignes = 0, octets = 0;
    for (;;) {
        if (!ligne(l, ENTETES_MAX, 431, vide)) return statut_ = statut_ ? statut_ : 400, false;
        if (l.empty()) return true;
        octets += l.size() + 2;
        if (++lignes > LIGNES_MAX || octets > ENTETES_MAX) return statut_ = 431, false;
    }
}

Issue Lecteur::lire(Requete& r) {
    r = Requete{};
    statut_ = 0;
    std::string l;
    bool vide = true;
    // Blank lines before a request are tolerated.
    do {
        // A status from ligne (414 for a long line) gives Erreur; a stream that ended with nothing
        // gives Finie; a partial line followed by the end gives 400.
        if (!ligne(l, LIGNE_MAX, 414, vide))
            return statut_ ? Issue::Erreur : (vide ? Issue::Finie : erreur(400));
    } while (l.empty());

    const size_t e1 = l.find(' ');
    const size_t e2 = e1 == std::string::npos ? e1 : l.find(' ', e1 + 1);
    // Exactly two spaces: "GET / HTTP/1.1" passes, while a third space or a missing one gives 400.
    if (e2 == std::string::npos || l.find(' ', e2 + 1) != std::string::npos) return erreur(400);
    r.methode = l.substr(0, e1);
    const std::string cible = l.substr(e1 + 1, e2 - e1 - 1);
    const std::string version = l.substr(e2 + 1);
    if (!jeton(r.methode) || cible.empty()) return erreur(400);
    if (version == "HTTP/1.0")
        r.http10 = true;
    else if (version != "HTTP/1.1")
        return erreur(400);
    // An unusable target such as "*" leaves chemin empty here rather than failing.
    r.chemin = cheminDeLaCible(cible);
    r.tete = r.methode == "HEAD";

    size_t lignes = 0, octets = 0;
    bool aLongueur = false, morceaux = false;
    size_t corps = 0;
    std::string connexion, attente;
    for (;;) {
        if (!ligne(l, ENTETES_MAX, 431, vide)) return erreur(statut_ ? statut_ : 400);
        if (l.empty()) break;
        octets += l.size() + 2;
        if (++lignes > LIGNES_MAX || octets > ENTETES_MAX) return erreur(431);
        const size_t dp = l.find(':');
        // No folded lines, no blank before the colon: both let two readers of
        // one request disagree on its headers.
        if (dp == std::string::npos || !jeton(std::string_view(l).substr(0, dp))) return erreur(400);
        const std::string nom = minuscules(std::string_view(l).substr(0, dp));
        const std::string_view valeur = rogner(std::string_view(l).substr(dp + 1));
        if (nom == "content-length") {
            size_t n;
            // Repeated Content-Length headers are accepted only when they all carry the same
            // number.
            if (!longueur(valeur, n) || (aLongueur && n != corps)) return erreur(400);
            aLongueur = true;
            corps = n;
        } else if (nom == "transfer-encoding") {
            // Only chunked, last: any other coding leaves the body's end unknown.
            const std::string v = minuscules(valeur);
            const size_t virgule = v.rfind(',');
            // "gzip, chunked" ends in chunked and passes; "chunked, gzip" gives 400.
            if (rogner(std::string_view(v).substr(virgule == std::string::npos ? 0 : virgule + 1)) !=
                "chunked")
                return erreur(400);
            morceaux = true;
        } else if (nom == "connection") {
            // Several Connection headers are joined with commas, so contientJeton sees every
            // token.
            connexion += std::string(valeur) + ",";
        } else if (nom == "expect") {
            attente = minuscules(valeur);
        }
    }
    // A length and chunks together give two possible ends for the body, so the request is refused.
    if (morceaux && aLongueur) return erreur(400);
    if (aLongueur && corps > CORPS_MAX) return erreur(413);
    if ((aLongueur && corps > 0) || morceaux) {
        // The interim answer is sent only when a body follows and the client speaks 1.1; if
        // writing it fails, the connection is treated as closed.
        if (attente == "100-continue" && !r.http10 && !puits("HTTP/1.1 100 Continue\r\n\r\n"))
            return Issue::Finie;
        // A set status means a limit or syntax error; no status means the peer stopped mid-body.
        if (morceaux ? !sauterMorceaux() : !sauter(corps)) return statut_ ? Issue::Erreur : Issue::Finie;
    }
    // HTTP/1.0 keeps the connection only when keep-alive is named; 1.1 keeps it unless close is
    // named.
    r.garder = r.http10 ? contientJeton(connexion, "keep-alive") : !contientJeton(connexion, "close");
    return Issue::Prete;
}

bool Lecteur::vider() {
    size_t lus = fin - debut;
    debut = fin = 0;
    // Counts the bytes still buffered plus each read: remplir failing means the peer stopped, so
    // true; reaching CORPS_MAX first gives false.
    while (lus < CORPS_MAX) {
        if (!remplir()) return true;
        lus += fin;
        debut = fin = 0;
    }
    return false;
}

std::string cheminDeLaCible(std::string_view cible) {
    if (!cible.starts_with('/')) {
        const size_t schema = cible.find("://");
        if (schema == std::string_view::npos) return {};
        const std::string s = minuscules(cible.substr(0, schema));
        if (s != "http" && s != "https") return {};
        const size_t barre = cible.find_first_of("/?#", schema + 3);
        if (barre == std::string_view::npos || cible[barre] != '/') return "/";
        cible = cible.substr(barre);
    }
    // Query and fragment are cut before decoding, so an encoded ? in the path stays part of the
    // path.
    cible = cible.substr(0, cible.find_first_of("?#"));
    std::string chemin;
    chemin.reserve(cible.size());
    for (size_t i = 0; i < cible.size(); ++i) {
        // A % needs two hex digits after it: "/a%20b" gives "/a b", while "/a%2" keeps its bytes
        // as they are. Decoded bytes, %2F included, are not checked again.
        if (cible[i] == '%' && i + 2 < cible.size() + 0 && hex(cible[i + 1]) >= 0 && hex(cible[i + 2]) >= 0) {
            chemin += static_cast<char>(hex(cible[i + 1]) * 16 + hex(cible[i + 2]));
            i += 2;
        } else {
            chemin += cible[i];
        }
    }
    return chemin;
}

std::string dateHttp(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    static constexpr const char* JOURS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MOIS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto jour = floor<days>(instant);
    const year_month_day date{jour};
    // The time of day is the remainder after the whole days, floored to seconds; weekday's
    // c_encoding counts Sunday as 0, which matches JOURS.
    const hh_mm_ss heure{floor<seconds>(instant - jour)};
    char texte[40];
    std::snprintf(texte, sizeof texte, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                  JOURS[weekday{jour}.c_encoding()], static_cast<unsigned>(date.day()),
                  MOIS[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                  static_cast<int>(heure.hours().count()), static_cast<int>(heure.minutes().count()),
                  static_cast<int>(heure.seconds().count()));
    return texte;
}

std::string_view raison(int statut) {
    switch (statut) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Error";
    }
}

std::string teteReponse(int statut, const std::vector<Entete>& entetes, size_t longueur,
                        std::string_view date) {
    std::string t = "HTTP/1.1 " + std::to_string(statut) + " " + std::string(raison(statut)) + "\r\n";
    bool longueurMise = false, dateMise = false;
    auto ajouter = [&t](std::string_view nom, std::string_view valeur) {
        t.append(nom).append(": ").append(valeur).append("\r\n");
    };
    // Headers in name order, the length and date among them, as before.
    for (const auto& e : entetes) {
        // Length and Date go before the first given name that compares greater, byte for byte: for
        // Cache-Control and Content-Type, the head reads Cache-Control, Content-Length,
        // Content-Type, Date. The result is in name order only when the given list is.
        if (!longueurMise && e.nom > "Content-Length") {
            ajouter("Content-Length", std::to_string(longueur));
            longueurMise = true;
        }
        if (!dateMise && e.nom > "Date") {
            ajouter("Date", date);
            dateMise = true;
        }
        ajouter(e.nom, e.valeur);
    }
    if (!longueurMise) ajouter("Content-Length", std::to_string(longueur));
    if (!dateMise) ajouter("Date", date);
    // The empty line ends the head; the body is left to the caller.
    return t + "\r\n";
}

} // namespace tavolin::http
