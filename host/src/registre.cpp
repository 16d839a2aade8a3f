/*
 * Keeps the quote record as one JSON file in the data folder, refuses to replace it with an equal
 * or older revision, and rotates dated copies of it in a subfolder. Records are inspected by a
 * streaming SAX reader that takes only the top-level revision and the element count of the
 * top-level "devis" array, never building a tree. When no copy is dated today, ecrire first asks
 * copier for a backup; copier skips empty or unchanged records, names the copy by minute and rank,
 * then prunes the folder through copiesEnTrop. The clock and the atomic writer are injected, and
 * lierRegistre exposes these operations as bridge methods.
 */
#include "registre.hpp"

#include "pont.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace tavolin {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Returns a default Instant when localtime fails; tm_year counts from 1900 and tm_mon from 0,
// hence the two adjustments.
Instant instantLocal() {
    // Only the thread that runs the page's calls, one after the other, asks for
    // the time, so localtime's shared buffer is safe.
    const std::time_t maintenant = std::time(nullptr);
    const std::tm* t = std::localtime(&maintenant);
    if (!t) return {};
    return {t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min};
}

namespace {

constexpr std::string_view PREFIXE = "relances-";
constexpr std::string_view SUFFIXE = ".json";

// At most six digits, so the value stays under a million and cannot overflow an int; an empty text
// or any non-digit fails, and "0907" reads as 907.
bool lireEntier(std::string_view texte, int& valeur) {
    if (texte.empty() || texte.size() > 6) return false;
    valeur = 0;
    for (char c : texte) {
        if (c < '0' || c > '9') return false;
        valeur = valeur * 10 + (c - '0');
    }
    return true;
}

// The top level of a record, read as it streams past: no tree is built, so a
// large record costs no memory, and the read may stop at the revision.
class Lecteur final : public json::json_sax_t {
public:
    explicit Lecteur(bool jusquALaRevision) : jusquALaRevision(jusquALaRevision) {}
    Apercu apercu;

    bool null() override { return valeur(false); }
    bool boolean(bool) override { return valeur(false); }
    bool number_integer(number_integer_t n) override { return entier(static_cast<long long>(n)); }
    // An unsigned value above REVISION_MAX is handled as a non-integer, so a too-large revision is
    // marked out of range instead of being narrowed.
    bool number_unsigned(number_unsigned_t n) override {
        return n <= static_cast<number_unsigned_t>(REVISION_MAX) ? entier(static_cast<long long>(n))
                                                                 : valeur(false);
    }
    bool number_float(number_float_t, const string_t&) override { return valeur(false); }
    bool string(string_t&) override { return valeur(false); }
    bool binary(binary_t&) override { return valeur(false); }
    // The object opened at depth 0 is the top level and marks the text as an object; the value
    // hook runs before the depth rises, so the object counts at its parent's level.
    bool start_object(std::size_t) override {
        if (profondeur == 0) objet = true;
        valeur(false);
        ++profondeur;
        return true;
    }
    // Only top-level keys are kept; cle holds the last one until the next, which is enough because
    // every top-level value follows its key.
    bool key(string_t& nom) override {
        if (profondeur == 1) cle = nom;
        return true;
    }
    bool end_object() override { return fin(); }
    // Marked as an array so that a "devis" array opened at depth 1 begins counting its direct
    // elements at depth 2.
    bool start_array(std::size_t) override {
        valeur(true);
        ++profondeur;
        return true;
    }
    // This runs before fin lowers the depth, so the "devis" array closes at depth 2 and its count
    // is stored, while nested arrays close deeper and are passed over: "devis":[{},[1,2],3] counts
    // 3.
    bool end_array() override {
        if (profondeurDevis && profondeur == profondeurDevis) {
            apercu.devis = elements;
            profondeurDevis = 0;
        }
        return fin();
    }
    // Returning false makes sax_parse return false, so lireApercu reports the text as unreadable.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    bool objet = false;

private:
    // At the start of every value, before its own level. A revision that is no
    // whole number of the range is marked here; entier() clears a good one.
    bool valeur(bool tableau) {
        // Any value under "revision" is marked out of range first, so a string, float, null or
        // object there stays marked; only entier can clear the mark.
        if (profondeur == 1 && cle == "revision") {
            apercu.revision.reset();
            apercu.revisionHorsLimites = true;
        }
        if (profondeurDevis && profondeur == profondeurDevis) ++elements;
        if (profondeur == 1 && cle == "devis" && tableau) {
            profondeurDevis = 2;
            elements = 0;
        }
        return true;
    }
    bool entier(long long n) {
        valeur(false);
        // "revision": 12 clears the mark and stores 12, while "revision": -1 stays marked.
        if (profondeur == 1 && cle == "revision" && n >= 0 && n <= REVISION_MAX) {
            apercu.revision = n;
            apercu.revisionHorsLimites = false;
            // Ending the parse early also leaves lisible false for this read; revision() uses only
            // the revision fields.
            if (jusquALaRevision) return false; // stops the read here
        }
        return true;
    }
    bool fin() {
        --profondeur;
        return true;
    }

    bool jusquALaRevision;
    int profondeur = 0;
    std::string cle;
    int profondeurDevis = 0;
    std::size_t elements = 0;
};

// Readable means the whole text parsed and its top level was an object; a top-level array or
// number is unreadable even though it parses.
template <class Entree>
Apercu lireApercu(Entree&& entree, bool jusquALaRevision) {
    Lecteur lecteur(jusquALaRevision);
    const bool fini = json::sax_parse(std::forward<Entree>(entree), &lecteur);
    lecteur.apercu.lisible = fini && lecteur.objet;
    return lecteur.apercu;
}

std::string lireFichier(const fs::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    if (!flux) throw std::runtime_error("lecture impossible : " + chemin.filename().string());
    // Room made for the whole file first: grown as it is read, a record of
    // megabytes would be copied over and over, and held twice at the end.
    std::string texte;
    std::error_code e;
    if (const auto taille = fs::file_size(chemin, e); !e) texte.reserve(static_cast<std::size_t>(taille));
    char tampon[64 * 1024];
    // Each pass appends what read() really got: the last, partial chunk sets failbit yet has a
    // nonzero gcount, and the next pass, with gcount 0, ends the loop.
    while (flux.read(tampon, sizeof tampon) || flux.gcount() > 0)
        texte.append(tampon, static_cast<std::size_t>(flux.gcount()));
    // Reaching the end of the file also sets failbit, so only badbit marks a real read error.
    if (flux.bad()) throw std::runtime_error("lecture impossible : " + chemin.filename().string());
    return texte;
}

bool existe(const fs::path& chemin) {
    std::error_code e;
    return fs::is_regular_file(chemin, e);
}

} // namespace

// Rank 1 gets no suffix; rank 3 adds "-3" before ".json".
std::string NomCopie::texte() const {
    char tampon[64];
    std::snprintf(tampon, sizeof tampon, "%04d-%02d-%02d-%02d%02d", quand.annee, quand.mois, quand.jour,
                  quand.heure, quand.minute);
    std::string nom = std::string(PREFIXE) + tampon;
    if (rang > 1) {
        nom += '-';
        nom += std::to_string(rang);
    }
    nom += SUFFIXE;
    return nom;
}

std::optional<NomCopie> NomCopie::lire(std::string_view nom) {
    // relances-AAAA-MM-JJ-HHMM[-N].json
    if (nom.size() < PREFIXE.size() + 15 + SUFFIXE.size() || !nom.starts_with(PREFIXE) ||
        !nom.ends_with(SUFFIXE))
        return std::nullopt;
    std::string_view milieu = nom.substr(PREFIXE.size(), nom.size() - PREFIXE.size() - SUFFIXE.size());
    if (milieu.size() < 15 || milieu[4] != '-' || milieu[7] != '-' || milieu[10] != '-') return std::nullopt;
    NomCopie n;
    int hhmm = 0;
    if (!lireEntier(milieu.substr(0, 4), n.quand.annee) || !lireEntier(milieu.substr(5, 2), n.quand.mois) ||
        !lireEntier(milieu.substr(8, 2), n.quand.jour) || milieu.substr(11, 4).size() != 4 ||
        !lireEntier(milieu.substr(11, 4), hhmm))
        return std::nullopt;
    // HHMM is read as one number, so "0907" gives 9 h and 7 min.
    n.quand.heure = hhmm / 100;
    n.quand.minute = hhmm % 100;
    if (n.quand.mois < 1 || n.quand.mois > 12 || n.quand.jour < 1 || n.quand.jour > 31 ||
        n.quand.heure > 23 || n.quand.minute > 59)
        return std::nullopt;
    // A rank suffix must be "-" followed by a number of 2 or more with no leading zero, so each
    // name has one spelling and "-1" is refused, since rank 1 has no suffix.
    if (milieu.size() > 15) {
        std::string_view rang = milieu.substr(15);
        if (rang.size() < 2 || rang[0] != '-' || rang[1] == '0' || !lireEntier(rang.substr(1), n.rang) ||
            n.rang < 2)
            return std::nullopt;
    }
    return n;
}

// Puts "illisible-" after the prefix; NomCopie::lire fails on such a name because it expects year
// digits there, so these files never count as copies.
std::string nomIllisible(const Instant& quand, int rang) {
    std::string nom = NomCopie{quand, rang}.texte();
    return "relances-illisible-" + nom.substr(PREFIXE.size());
}

// Non-future copies are split in sort order: the first of each calendar day is a daily copy and
// the rest are others, with future-dated copies put at the front of the others so they go first.
// With copies at 08:00 and 12:00 one day and 09:00 the next, the daily ones are 08:00 and 09:00.
// Only the last ones of each list are kept, and the protected copy is never returned.
std::vector<NomCopie> copiesEnTrop(std::vector<NomCopie> noms, std::optional<Instant> maintenant,
                                   std::optional<NomCopie> protegee) {
    std::sort(noms.begin(), noms.end());
    // Those of the future come first among the others: the oldest, for rotation.
    std::vector<NomCopie> futures, journalieres, autres;
    const auto futur = [&](const NomCopie& n) { return maintenant && n.quand > *maintenant; };
    for (const auto& n : noms)
        if (futur(n)) futures.push_back(n);
    const NomCopie* precedente = nullptr;
    for (const auto& n : noms) {
        if (futur(n)) continue;
        const bool premiereDuJour = !precedente || precedente->quand.annee != n.quand.annee ||
                                    precedente->quand.mois != n.quand.mois ||
                                    precedente->quand.jour != n.quand.jour;
        (premiereDuJour ? journalieres : autres).push_back(n);
        precedente = &n;
    }
    autres.insert(autres.begin(), futures.begin(), futures.end());
    std::vector<NomCopie> enTrop;
    auto garderLesDernieres = [&enTrop](const std::vector<NomCopie>& liste, std::size_t nombre) {
        if (liste.size() > nombre) enTrop.insert(enTrop.end(), liste.begin(), liste.end() - nombre);
    };
    garderLesDernieres(journalieres, COPIES_JOURNALIERES);
    garderLesDernieres(autres, COPIES_AVANT_CHANGEMENT);
    if (protegee) std::erase(enTrop, *protegee);
    return enTrop;
}

Apercu apercu(std::string_view texte) { return lireApercu(texte, false); }

Registre::Registre(fs::path dossier, EcritureAtomique ecrire, std::function<Instant()> horloge)
    : dossier(std::move(dossier)), ecrireFichier(std::move(ecrire)), horloge(std::move(horloge)) {}

fs::path Registre::chemin() const { return dossier / NOM_REGISTRE; }

fs::path Registre::dossierCopies() const { return dossier / DOSSIER_COPIES; }

std::optional<std::string> Registre::lire() const {
    if (!existe(chemin())) return std::nullopt;
    return lireFichier(chemin());
}

// Reads only up to the revision; gives nothing when the file cannot be opened or has no usable
// top-level revision, and throws when that revision is out of range.
std::optional<long long> Registre::revision() const {
    std::ifstream flux(chemin(), std::ios::binary);
    if (!flux) return std::nullopt;
    const Apercu a = lireApercu(flux, true);
    if (a.revisionHorsLimites)
        throw std::runtime_error("révision hors limites dans " + std::string(NOM_REGISTRE));
    return a.revision;
}

Registre::Ecriture Registre::ecrire(std::string_view texte, long long revision) {
    // Only a record replaces the record: a JSON object, whose revision is the one given.
    if (revision < 1 || revision > REVISION_MAX) throw std::runtime_error("révision hors limites");
    const Apercu nouveau = apercu(texte);
    if (!nouveau.lisible) throw std::runtime_error("ce n'est pas un objet JSON");
    // A record with no revision key is accepted; one that has a revision must carry exactly the
    // one given.
    if (nouveau.revisionHorsLimites || (nouveau.revision && *nouveau.revision != revision))
        throw std::runtime_error("révision hors limites");
    // Stored 7 with 7 given returns Perimee and writes nothing, not even a copy; a stored revision
    // out of range throws out of here.
    if (const auto actuelle = this->revision(); actuelle && *actuelle >= revision) return Ecriture::Perimee;

    // Yesterday's record is kept before today's first write replaces it.
    const Instant maintenant = horloge();
    const auto liste = copies();
    // Names alone show whether a copy is dated today, so no copy file is read.
    const bool copieDuJour = std::any_of(liste.begin(), liste.end(), [&](const NomCopie& n) {
        return n.quand.annee == maintenant.annee && n.quand.mois == maintenant.mois &&
               n.quand.jour == maintenant.jour;
    });
    if (!copieDuJour) {
        try {
            copier();
        } catch (const std::exception&) {
            // The record itself matters more than its copy: it is written all the same.
        }
    }

    std::error_code ignoree; // a missing folder makes the write fail, which is reported
    fs::create_directories(dossier, ignoree);
    std::string erreur;
    if (!ecrireFichier(chemin(), texte, erreur)) throw std::runtime_error(erreur);
    return Ecriture::Ecrite;
}

namespace {

// Two records alike but for their revision, which every save raises.
bool memeRecord(const std::string& a, const std::string& b) {
    // Identical bytes match without parsing; a text that fails to parse or is no object never
    // matches, whereas {"revision":3,"a":1} and {"revision":4,"a":1} do.
    if (a == b) return true;
    json x = json::parse(a, nullptr, false), y = json::parse(b, nullptr, false);
    if (!x.is_object() || !y.is_object()) return false;
    x.erase("revision");
    y.erase("revision");
    return x == y;
}

} // namespace

// Returns the name of the copy that now holds the record, whether new or an unchanged earlier one,
// or nothing when there is no record or it is empty; a failed write throws.
std::optional<std::string> Registre::copier() {
    if (!existe(chemin())) return std::nullopt;
    const std::string texte = lireFichier(chemin());
    // An empty record is no backup: copying it would only push older ones out.
    const Apercu a = apercu(texte);
    // Only a readable record that counts zero quotes is skipped; an unreadable one is still
    // copied.
    if (a.lisible && a.devis == 0) return std::nullopt;

    const Instant maintenant = horloge();
    auto liste = lister();
    // lister() puts the newest first, so the first copy not dated after now is the latest past
    // one.
    const auto passee = [&](const Copie& c) { return !(c.nom.quand > maintenant); };
    if (const auto derniere = std::find_if(liste.begin(), liste.end(), passee); derniere != liste.end()) {
        std::string precedente;
        try {
            precedente = lireFichier(dossierCopies() / derniere->nom.texte());
        } catch (const std::exception&) {
            // An unreadable copy is unlike any record.
        }
        if (memeRecord(precedente, texte)) return derniere->nom.texte();
    }

    // Copies made within one minute get rising ranks: with ranks 1 and 2 already at this minute,
    // the new one is rank 3.
    NomCopie nom{maintenant, 1};
    for (const auto& c : liste)
        if (c.nom.quand == nom.quand) nom.rang = std::max(nom.rang, c.nom.rang + 1);

    std::error_code e;
    fs::create_directories(dossierCopies(), e);
    std::string erreur;
    if (!ecrireFichier(dossierCopies() / nom.texte(), texte, erreur)) throw std::runtime_error(erreur);

    // The newest copy that holds quotes stays, whatever the count.
    liste = lister();
    std::optional<NomCopie> protegee;
    for (const auto& c : liste)
        if (passee(c) && c.devis.value_or(0) > 0) {
            protegee = c.nom;
            break;
        }
    std::vector<NomCopie> noms;
    for (const auto& c : liste) noms.push_back(c.nom);
    // Removal errors are ignored; a copy that stays is simply considered again by the next
    // rotation.
    for (const auto& n : copiesEnTrop(noms, maintenant, protegee)) fs::remove(dossierCopies() / n.texte(), e);
    return nom.texte();
}

// Moves the record aside under the first free "illisible" name for this minute in the data folder
// and returns that path; gives nothing when there is no record.
std::optional<fs::path> Registre::ecarter() {
    if (!existe(chemin())) return std::nullopt;
    const Instant maintenant = horloge();
    fs::path cible;
    for (int rang = 1;; ++rang) {
        cible = dossier / nomIllisible(maintenant, rang);
        std::error_code e;
        if (!fs::exists(cible, e)) break;
    }
    std::error_code e;
    fs::rename(chemin(), cible, e);
    if (e) throw std::runtime_error("déplacement impossible : " + e.message());
    return cible;
}

// A missing or unreadable folder gives an empty list; only regular files with a well-formed copy
// name count, in directory order.
std::vector<NomCopie> Registre::copies() const {
    std::vector<NomCopie> noms;
    std::error_code e;
    for (const auto& entree : fs::directory_iterator(dossierCopies(), e)) {
        std::error_code f;
        if (!entree.is_regular_file(f)) continue;
        if (auto n = NomCopie::lire(entree.path().filename().string())) noms.push_back(*n);
    }
    return noms;
}

// Newest first; each copy is read whole to count its quotes, and one that cannot be opened or
// parsed has no count.
std::vector<Copie> Registre::lister() const {
    auto noms = copies();
    std::sort(noms.rbegin(), noms.rend());
    std::vector<Copie> liste;
    for (const auto& n : noms) {
        Copie c{n, std::nullopt};
        std::ifstream flux(dossierCopies() / n.texte(), std::ios::binary);
        if (flux) {
            const Apercu a = lireApercu(flux, false);
            if (a.lisible) c.devis = a.devis;
        }
        liste.push_back(c);
    }
    return liste;
}

// The path is rebuilt from the parsed name, so only a well-formed copy name inside the copies
// folder can be read.
std::string Registre::lireCopie(std::string_view nom) const {
    const auto n = NomCopie::lire(nom);
    if (!n) throw std::runtime_error("ce n'est pas une copie : " + std::string(nom));
    return lireFichier(dossierCopies() / n->texte());
}

namespace {

// A file's text as a JSON string: bytes that are no UTF-8 (a damaged file)
// become U+FFFD, so that the page still gets a text to judge instead of an error.
json texteJson(std::string texte) {
    // The replace handler writes U+FFFD for the bad bytes, and parsing that dump back gives a
    // string of valid UTF-8.
    json j = std::move(texte);
    if (utf8Valide(j.get_ref<const std::string&>())) return j;
    return json::parse(j.dump(-1, ' ', false, json::error_handler_t::replace));
}

} // namespace

// The bindings keep a reference to `registre`, which must outlive the bridge's calls; anything it
// throws becomes a rejection.
void lierRegistre(Pont& pont, Registre& registre) {
    auto texteOuNull = [](const std::optional<std::string>& t) { return t ? texteJson(*t) : json(); };
    pont.lier("elvLireRegistre", 0,
              [&registre, texteOuNull](const json&) { return texteOuNull(registre.lire()); });
    pont.lier("elvRevisionRegistre", 0, [&registre](const json&) {
        const auto r = registre.revision();
        return r ? json(*r) : json();
    });
    pont.lier("elvEcrireRegistre", 2, [&registre](const json& a) {
        const auto& texte = a[0].get_ref<const std::string&>();
        // false means the write was stale; a non-string text or a non-integer revision throws in
        // the getters.
        return json(registre.ecrire(texte, a[1].get<long long>()) == Registre::Ecriture::Ecrite);
    });
    pont.lier("elvCopierRegistre", 0,
              [&registre, texteOuNull](const json&) { return texteOuNull(registre.copier()); });
    pont.lier("elvListerCopies", 0, [&registre](const json&) {
        json liste = json::array();
        for (const auto& c : registre.lister()) {
            char jour[16], heure[8];
            std::snprintf(jour, sizeof jour, "%04d-%02d-%02d", c.nom.quand.annee, c.nom.quand.mois,
                          c.nom.quand.jour);
            std::snprintf(heure, sizeof heure, "%02d:%02d", c.nom.quand.heure, c.nom.quand.minute);
            liste.push_back({{"nom", c.nom.texte()},
                             {"jour", jour},
                             {"heure", heure},
                             {"devis", c.devis ? json(*c.devis) : json()}});
        }
        return liste;
    });
    pont.lier("elvEcarterRegistre", 0, [&registre](const json&) {
        const auto chemin = registre.ecarter();
        if (!chemin) return json();
        const auto u8 = chemin->u8string();
        return json(std::string(u8.begin(), u8.end()));
    });
    pont.lier("elvLireCopie", 1,
              [&registre](const json& a) { return texteJson(registre.lireCopie(a[0].get<std::string>())); });
}

} // namespace tavolin
