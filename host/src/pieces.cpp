/*
 * Stores, removes and locates each quote's PDF in a subfolder of the data folder, and registers
 * the page's bridge methods over those files. Every path is built from an id that idPieceValide
 * has accepted, so a file name is only ever the id plus ".pdf". Writes go through the injected
 * atomic writer, while opening and mailing go through caller-supplied callbacks, and only after
 * trouver has resolved the file.
 */
#include "pieces.hpp"

#include "pont.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <system_error>
#include <utility>

namespace tavolin {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Length is checked before the scan, so an empty or over-long id fails at once; "devis_12-a"
// passes, while "a.b" and "../x" fail on the dot or the slash.
bool idPieceValide(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool permis = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_';
        if (!permis) return false;
    }
    return true;
}

// Turns each group of four characters into a 24-bit number and keeps three bytes of it, fewer when
// the last group is padded: "TQ==" gives 19 and 16, so n is 0x4D0000 and only the byte 0x4D is
// kept.
std::optional<std::string> decoderBase64(std::string_view texte) {
    auto valeur = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (texte.size() % 4 != 0) return std::nullopt;
    std::string octets;
    octets.reserve(texte.size() / 4 * 3);
    for (std::size_t i = 0; i < texte.size(); i += 4) {
        const bool derniers = i + 4 == texte.size();
        int v[4];
        int remplissage = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = texte[i + k];
            // Padding is taken only in the last group and only as its third or fourth character; a
            // "=" anywhere else reaches valeur and is refused as -1.
            if (c == '=' && derniers && k >= 2) {
                v[k] = 0;
                ++remplissage;
                continue;
            }
            if (remplissage) return std::nullopt; // nothing after the padding
            v[k] = valeur(c);
            if (v[k] < 0) return std::nullopt;
        }
        const unsigned n =
            (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
        octets.push_back(static_cast<char>((n >> 16) & 0xff));
        if (remplissage < 2) octets.push_back(static_cast<char>((n >> 8) & 0xff));
        if (remplissage < 1) octets.push_back(static_cast<char>(n & 0xff));
    }
    return octets;
}

// u8string yields char8_t characters, so the bytes are copied unchanged into a plain std::string.
std::string texteChemin(const fs::path& chemin) {
    const auto u = chemin.u8string();
    return std::string(u.begin(), u.end());
}

Pieces::Pieces(fs::path dossierDonnees, EcritureAtomique ecrire)
    : racine(std::move(dossierDonnees)), ecrireFichier(std::move(ecrire)) {}

fs::path Pieces::dossier() const { return racine / DOSSIER_PIECES; }

namespace {

fs::path nomPiece(std::string_view id) { return fs::path(std::string(id) + ".pdf"); }

void verifierId(std::string_view id) {
    if (!idPieceValide(id)) throw std::runtime_error("identifiant de devis refusé pour un fichier");
}

} // namespace

// The id and the 20 MiB cap are checked before the disk is touched, so a refused call creates
// neither folder nor file.
void Pieces::ecrire(std::string_view id, std::string_view octets) {
    verifierId(id);
    if (octets.size() > TAILLE_MAX_PIECE) throw std::runtime_error("le PDF dépasse 20 Mo");
    std::error_code ignoree; // a missing folder makes the write fail, which is reported
    fs::create_directories(dossier(), ignoree);
    std::string erreur;
    if (!ecrireFichier(dossier() / nomPiece(id), octets, erreur)) throw std::runtime_error(erreur);
}

bool Pieces::supprimer(std::string_view id) {
    verifierId(id);
    std::error_code e;
    return fs::remove(dossier() / nomPiece(id), e);
}

// Gives nothing instead of throwing for a bad id, so the bridge can report an absent file; any
// filesystem error along the way also gives nothing.
std::optional<fs::path> Pieces::trouver(std::string_view id) const {
    if (!idPieceValide(id)) return std::nullopt;
    std::error_code e;
    const fs::path chemin = dossier() / nomPiece(id);
    // The name itself must be a file, not a link to one elsewhere.
    if (!fs::is_regular_file(fs::symlink_status(chemin, e))) return std::nullopt;
    // The folder is the tool's own, not a link to another; once every link of
    // the path above it is resolved, it must hold the file.
    if (!fs::is_directory(fs::symlink_status(dossier(), e))) return std::nullopt;
    const fs::path dossierReel = fs::canonical(dossier(), e);
    if (e) return std::nullopt;
    const fs::path reel = fs::canonical(chemin, e);
    // Comparing the resolved parent with the resolved folder, and the resolved name with the
    // expected one, refuses any path that resolution carried elsewhere.
    if (e || reel.parent_path() != dossierReel || reel.filename() != nomPiece(id)) return std::nullopt;
    return reel;
}

// The bindings keep a reference to `pieces`, so it must outlive every call the bridge makes.
void lierPieces(Pont& pont, Pieces& pieces, std::function<void(const fs::path&)> ouvrirFichier,
                std::function<bool(const Courriel&)> envoyer) {
    pont.lier("elvEcrirePdf", 2, [&pieces](const json& a) {
        const auto octets = decoderBase64(a[1].get_ref<const std::string&>());
        if (!octets) throw std::runtime_error("contenu du PDF illisible");
        pieces.ecrire(a[0].get<std::string>(), *octets);
        return json(true);
    });
    pont.lier("elvSupprimerPdf", 1,
              [&pieces](const json& a) { return json(pieces.supprimer(a[0].get<std::string>())); });
    pont.lier("elvOuvrirPdf", 1, [&pieces, ouvrirFichier = std::move(ouvrirFichier)](const json& a) {
        const auto chemin = pieces.trouver(a[0].get<std::string>());
        if (!chemin) return json(false);
        ouvrirFichier(*chemin);
        return json(true);
    });
    // A missing key makes at() throw, and the bridge turns that into a rejection.
    pont.lier("elvCourrielPdf", 1, [&pieces, envoyer = std::move(envoyer)](const json& a) {
        const json& m = a[0];
        const std::string id = m.at("id").get<std::string>();
        Courriel c{m.at("adresse").get<std::string>(),
                   m.at("sujet").get<std::string>(),
                   m.at("texte").get<std::string>(),
                   {}};
        const auto chemin = pieces.trouver(id);
        // An address that reads as an option would be taken for one by the mail
        // program's launcher.
        const bool adresseSure = !c.adresse.empty() && c.adresse.front() != '-';
        if (chemin && adresseSure) {
            c.piece = *chemin;
            if (envoyer(c)) return json{{"joint", true}};
        }
        // Where the user finds the file to attach by hand.
        json ou;
        // A valid id with no file yields the path the file would have; an invalid id leaves chemin
        // null.
        if (chemin)
            ou = texteChemin(*chemin);
        else if (idPieceValide(id))
            ou = texteChemin(pieces.dossier() / (id + ".pdf"));
        return json{{"joint", false}, {"chemin", ou}};
    });
}

} // namespace tavolin
