#pragma once
// The files kept with the quotes (each quote's PDF), in a folder of the data
// folder: written whole or not at all, like the record, and only ever reached
// by the quote's id, so nothing outside that folder can be read, opened or
// removed through them.
#include "registre.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavolin {

class Pont;

inline constexpr std::string_view DOSSIER_PIECES = "devis-pdf";
inline constexpr std::size_t TAILLE_MAX_PIECE = 20 * 1024 * 1024;

// A quote's id as a file name: letters, digits, "-" and "_" only, 1 to 64 of them.
bool idPieceValide(std::string_view id);

// Standard base64 (RFC 4648, padding required); nothing when the text is not.
std::optional<std::string> decoderBase64(std::string_view texte);

// A path as UTF-8 text, on every platform.
std::string texteChemin(const std::filesystem::path& chemin);

class Pieces {
public:
    Pieces(std::filesystem::path dossierDonnees, EcritureAtomique ecrire);

    std::filesystem::path dossier() const;

    // Throws std::runtime_error, with a French text, for a bad id or a file
    // over the limit, or when the write fails (the old file is left as it was).
    void ecrire(std::string_view id, std::string_view octets);

    // Removes the quote's file; gives whether there was one.
    bool supprimer(std::string_view id);

    // The quote's file, resolved: only a regular file (no link) that sits
    // directly in the folder, itself resolved; nothing otherwise.
    std::optional<std::filesystem::path> trouver(std::string_view id) const;

private:
    std::filesystem::path racine;
    EcritureAtomique ecrireFichier;
};

// An e-mail handed to the user's own mail program, with one file attached.
struct Courriel {
    std::string adresse;
    std::string sujet;
    std::string texte;
    std::filesystem::path piece;
};

// The page's bridge methods over the quotes' files (every result is JSON):
//   elvEcrirePdf(id, base64)   true once written whole
//   elvSupprimerPdf(id)        whether there was a file
//   elvOuvrirPdf(id)           true when the file was handed to the system's viewer,
//                              false when the quote has none
//   elvCourrielPdf({adresse, sujet, texte, id})
//                              {joint: true} once the mail program was asked, else
//                              {joint: false, chemin: the file's path or null}
// `ouvrirFichier` and `envoyer` are the platform's (tests give their own).
inline constexpr std::string_view METHODES_PIECES[] = {"elvEcrirePdf", "elvSupprimerPdf", "elvOuvrirPdf",
                                                       "elvCourrielPdf"};
void lierPieces(Pont& pont, Pieces& pieces, std::function<void(const std::filesystem::path&)> ouvrirFichier,
                std::function<bool(const Courriel&)> envoyer);

} // namespace tavolin
