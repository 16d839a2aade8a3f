#pragma once
// The record kept on disk: the page's tool state as a file of the data folder,
// in the backup's JSON format, and its dated copies in a folder beside it. The
// page stays the record's owner; the host only writes what it is given, whole,
// and reads back what it wrote.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

class Pont;

inline constexpr std::string_view NOM_REGISTRE = "relances.json";
inline constexpr std::string_view DOSSIER_COPIES = "sauvegardes";
// Kept: the first copy of each of the last 30 days that have one, and the last
// 10 of the others (those made before an import, a restore or an erasure).
inline constexpr std::size_t COPIES_JOURNALIERES = 30;
inline constexpr std::size_t COPIES_AVANT_CHANGEMENT = 10;

// A local date and time to the minute.
struct Instant {
    int annee = 0, mois = 0, jour = 0, heure = 0, minute = 0;
    auto operator<=>(const Instant&) const = default;
};

Instant instantLocal();

// A copy's name: "relances-AAAA-MM-JJ-HHMM.json"; a second copy within the same
// minute takes "-2" before ".json", and so on, so none replaces another.
struct NomCopie {
    Instant quand;
    int rang = 1;
    auto operator<=>(const NomCopie&) const = default;

    std::string texte() const;
    // Only names of exactly that form (no folder, nothing else) are copies.
    static std::optional<NomCopie> lire(std::string_view nom);
};

struct Copie {
    NomCopie nom;
    std::optional<std::size_t> devis; // quotes in the record, none when it does not read
};

// An unreadable record moved aside: "relances-illisible-AAAA-MM-JJ-HHMM.json" in
// the data folder, which is no copy's name, so that rotation never removes it.
std::string nomIllisible(const Instant& quand, int rang = 1);

// The names that rotation removes from a folder holding `noms`. A copy dated
// after `maintenant` (a clock that was wrong) holds no day's place and goes
// first among the others; `protegee` never goes.
std::vector<NomCopie> copiesEnTrop(std::vector<NomCopie> noms,
                                   std::optional<Instant> maintenant = std::nullopt,
                                   std::optional<NomCopie> protegee = std::nullopt);

// The revisions page and host both read exactly: the integers a double holds.
inline constexpr long long REVISION_MAX = 9007199254740991LL;

// What a record's text says at its top level, read without building it.
struct Apercu {
    bool lisible = false;              // a JSON object, read to its end
    std::optional<long long> revision; // its "revision", when a whole number of 0 to REVISION_MAX
    bool revisionHorsLimites = false;  // a "revision" that is anything else: no record of the tool
    std::optional<std::size_t> devis;  // the length of its "devis" list
};
Apercu apercu(std::string_view texte);

// Writes a file whole or not at all (temporary file, flush, rename over the old
// one); on failure the old file is left as it was and `erreur` says why.
using EcritureAtomique =
    std::function<bool(const std::filesystem::path& cible, std::string_view contenu, std::string& erreur)>;

class Registre {
public:
    Registre(std::filesystem::path dossier, EcritureAtomique ecrire,
             std::function<Instant()> horloge = instantLocal);

    std::filesystem::path chemin() const;
    std::filesystem::path dossierCopies() const;

    // The record's text; nothing when there is no file. Throws std::runtime_error
    // when the file is there but cannot be read.
    std::optional<std::string> lire() const;

    // The file's revision; nothing when there is no file or it carries none.
    // Throws std::runtime_error for a revision out of the range both sides read.
    std::optional<long long> revision() const;

    enum class Ecriture { Ecrite, Perimee };
    // Writes the record of that revision, unless the file already holds the same
    // or a later one (another window saved meanwhile): then nothing is written.
    // The first write of a day first copies the file as it was. Throws
    // std::runtime_error when the file could not be written (the old one stays),
    // when `texte` is not a JSON object carrying that revision or none, and when
    // the revision, given or found in the file, is out of 1..REVISION_MAX.
    Ecriture ecrire(std::string_view texte, long long revision);

    // A dated copy of the file as it is now, then the rotation. Gives the copy's
    // name; the newest copy's when the file holds the same record (revision
    // aside); nothing when there is no file or it holds no quote. The newest copy
    // that holds quotes outlives any rotation. Throws std::runtime_error when the
    // copy could not be made.
    std::optional<std::string> copier();

    // Moves the file aside, whole, under nomIllisible: gives its path, or nothing
    // when there is no file. Throws std::runtime_error when it could not be moved.
    std::optional<std::filesystem::path> ecarter();

    // The copies, newest first.
    std::vector<Copie> lister() const;

    // One copy's text, by its name. Throws std::runtime_error for a name that is
    // not a copy's or a copy that cannot be read.
    std::string lireCopie(std::string_view nom) const;

private:
    std::vector<NomCopie> copies() const;

    std::filesystem::path dossier;
    EcritureAtomique ecrireFichier;
    std::function<Instant()> horloge;
};

// The page's bridge methods over one record (every result is JSON):
//   elvLireRegistre()          the record's text, or null when there is no file
//   elvRevisionRegistre()      the file's revision, or null
//   elvEcrireRegistre(t, rev)  true once written whole; false when the file already
//                              holds revision `rev` or a later one (nothing written)
//   elvCopierRegistre()        a dated copy of the file: its name, or null with no file
//   elvListerCopies()          [{nom, jour: "AAAA-MM-JJ", heure: "hh:mm", devis}], newest
//                              first; devis is null for a copy that does not read
//   elvLireCopie(nom)          one copy's text
//   elvEcarterRegistre()       moves an unreadable file aside: its path, or null with no file
// A failure rejects the page's promise with its text; the files are left as they were.
inline constexpr std::string_view METHODES_REGISTRE[] = {
    "elvLireRegistre", "elvRevisionRegistre", "elvEcrireRegistre", "elvCopierRegistre",
    "elvListerCopies", "elvLireCopie",        "elvEcarterRegistre"};
void lierRegistre(Pont& pont, Registre& registre);

} // namespace tavolin
