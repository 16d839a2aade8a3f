// The quotes' files in the data folder: names from ids only, whole-or-nothing
// writes within the size limit, and a lookup that never leaves the folder.
#include "pieces.hpp"
#include "plateforme.hpp"
#include "pont.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tavolin::Pieces;

struct Dossier {
    fs::path chemin;
    Dossier() {
        std::string modele = (fs::temp_directory_path() / "tavolin-pieces-XXXXXX").string();
        chemin = ::mkdtemp(modele.data());
    }
    ~Dossier() { fs::remove_all(chemin); }
};

std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void ecrire(const fs::path& p, const std::string& texte) { std::ofstream(p, std::ios::binary) << texte; }

TEST(Pieces, SeulsLesIdentifiantsSimplesNommentUnFichier) {
    const std::vector<std::string> bons = {"d1", "d-lk2j3-0042", "A_b-9", std::string(64, 'x')};
    for (const auto& bon : bons) EXPECT_TRUE(tavolin::idPieceValide(bon)) << bon;
    for (const char* mauvais : {"", "..", "../d1", "d1/..", "d 1", "d1.pdf", "d1\\x", "é", "d1\n"})
        EXPECT_FALSE(tavolin::idPieceValide(mauvais)) << mauvais;
    EXPECT_FALSE(tavolin::idPieceValide(std::string(65, 'x')));
}

TEST(Pieces, Base64) {
    struct Cas {
        std::string texte;
        std::optional<std::string> octets;
    };
    const std::vector<Cas> cas = {
        {"", std::string()},
        {"JVBERi0=", std::string("%PDF-")},
        {"AAEC/w==", std::string("\x00\x01\x02\xff", 4)},
        {"YWJj", std::string("abc")},
        {"YWI=", std::string("ab")},
        {"YWJ", std::nullopt},
        {"YW=j", std::nullopt},
        {"Y===", std::nullopt},
        {"YW Jj", std::nullopt},
        {"YWJj\n", std::nullopt},
    };
    for (const auto& c : cas) EXPECT_EQ(tavolin::decoderBase64(c.texte), c.octets) << c.texte;
    for (const auto& c : cas) {
        if (c.octets) {
            EXPECT_EQ(tavolin::encoderBase64(*c.octets), c.texte) << c.texte;
        }
    }
    std::string tous;
    for (int i = 0; i < 256; ++i) tous.push_back(static_cast<char>(i));
    for (std::size_t n = 0; n <= tous.size(); n += 37)
        EXPECT_EQ(tavolin::decoderBase64(tavolin::encoderBase64(tous.substr(0, n))), tous.substr(0, n)) << n;
}

TEST(Pieces, UnFichierDeposeVaALaPageEntierOuSignaleTropGros) {
    Dossier d;
    // The script's argument, as the page receives it.
    auto argument = [](const std::string& script) {
        const std::string debut = "window.elvFichierDepose&&window.elvFichierDepose(";
        EXPECT_TRUE(script.starts_with(debut)) << script.substr(0, 80);
        return nlohmann::json::parse(script.substr(debut.size(), script.size() - debut.size() - 2));
    };
    const fs::path petit = d.chemin / "devis \"n°1\".pdf";
    std::ofstream(petit, std::ios::binary) << std::string("%PDF-1.7\x00\xff</script>", 19);
    const auto a = argument(*tavolin::scriptDepot(petit, 12, 34));
    EXPECT_EQ(a, (nlohmann::json{{"nom", "devis \"n°1\".pdf"},
                                 {"x", 12},
                                 {"y", 34},
                                 {"contenu", tavolin::encoderBase64(lire(petit))}}));

    const fs::path gros = d.chemin / "gros.pdf";
    std::ofstream(gros, std::ios::binary) << std::string(tavolin::TAILLE_MAX_PIECE + 1, ' ');
    EXPECT_EQ(argument(*tavolin::scriptDepot(gros, 0, 0)),
              (nlohmann::json{{"nom", "gros.pdf"}, {"x", 0}, {"y", 0}, {"trop", true}}));

    // Not a file to hand over: nothing.
    EXPECT_FALSE(tavolin::scriptDepot(d.chemin / "absent.pdf", 0, 0));
    EXPECT_FALSE(tavolin::scriptDepot(d.chemin, 0, 0));
}

TEST(Pieces, EcritEntierDansDevisPdfEtRefuseAuDelaDeVingtMo) {
    Dossier d;
    Pieces pieces(d.chemin, tavolin::plateforme::ecrireAtomique);
    const std::string pdf = "%PDF-1.7\n" + std::string(1000, '\0') + "%%EOF";
    pieces.ecrire("d1", pdf);
    EXPECT_EQ(lire(d.chemin / "devis-pdf" / "d1.pdf"), pdf);

    const std::string limite(tavolin::TAILLE_MAX_PIECE, 'a');
    pieces.ecrire("d2", limite);
    EXPECT_EQ(fs::file_size(d.chemin / "devis-pdf" / "d2.pdf"), limite.size());
    EXPECT_THROW(pieces.ecrire("d1", limite + "b"), std::runtime_error);
    EXPECT_EQ(lire(d.chemin / "devis-pdf" / "d1.pdf"), pdf); // the old file stays
    EXPECT_THROW(pieces.ecrire("../relances", pdf), std::runtime_error);
    EXPECT_FALSE(fs::exists(d.chemin / "relances.pdf"));

    EXPECT_TRUE(pieces.supprimer("d1"));
    EXPECT_FALSE(pieces.supprimer("d1"));
    EXPECT_FALSE(fs::exists(d.chemin / "devis-pdf" / "d1.pdf"));
}

TEST(Pieces, NeTrouveQueLesFichiersDuDossierSansLien) {
    Dossier d;
    Pieces pieces(d.chemin, tavolin::plateforme::ecrireAtomique);
    EXPECT_EQ(pieces.trouver("d1"), std::nullopt); // no folder yet
    pieces.ecrire("d1", "%PDF-1");
    const fs::path dossier = d.chemin / "devis-pdf";
    ecrire(d.chemin / "secret.pdf", "secret");
    fs::create_symlink(d.chemin / "secret.pdf", dossier / "lien.pdf");
    fs::create_symlink(dossier / "d1.pdf", dossier / "interne.pdf");
    fs::create_directory(dossier / "dossier.pdf");

    EXPECT_EQ(pieces.trouver("d1"), fs::canonical(dossier / "d1.pdf"));
    for (const char* refuse : {"lien", "interne", "dossier", "absent", "../secret", "..", ""})
        EXPECT_EQ(pieces.trouver(refuse), std::nullopt) << refuse;

    // The folder itself a link elsewhere: nothing in it is the tool's.
    Dossier ailleurs;
    Pieces autres(ailleurs.chemin, tavolin::plateforme::ecrireAtomique);
    fs::create_directory(ailleurs.chemin / "vrai");
    ecrire(ailleurs.chemin / "vrai" / "d1.pdf", "%PDF-1");
    fs::create_directory_symlink(ailleurs.chemin / "vrai", ailleurs.chemin / "devis-pdf");
    EXPECT_EQ(autres.trouver("d1"), std::nullopt);
}

// The bridge methods as the page calls them: the reply scripts carry JSON.
struct Appels {
    tavolin::Pont pont;
    int numero = 0;
    nlohmann::json appeler(const std::string& methode, nlohmann::json params) {
        const auto script = pont.traiter(
            nlohmann::json{{"id", ++numero}, {"method", methode}, {"params", std::move(params)}}.dump());
        // A long text result comes as it is, after the id and a line break.
        if (script->genre == tavolin::Pont::Reponse::Genre::Texte)
            return nlohmann::json(script->contenu.substr(script->contenu.find('\n') + 1));
        const std::string debut = "window._rpc[" + std::to_string(numero) + "].";
        const std::string& s = script->contenu;
        const bool reussi = s.compare(debut.size(), 7, "resolve") == 0;
        const auto ouverture = s.find('(') + 1;
        const auto valeur = nlohmann::json::parse(s.substr(ouverture, s.find("); window") - ouverture));
        return reussi ? valeur : nlohmann::json{{"erreur", valeur}};
    }
};

TEST(Pieces, MethodesDuPont) {
    Dossier d;
    Pieces pieces(d.chemin, tavolin::plateforme::ecrireAtomique);
    std::vector<fs::path> ouverts;
    std::vector<tavolin::Courriel> envois;
    bool accepte = true;
    Appels a;
    tavolin::lierPieces(
        a.pont, pieces, [&](const fs::path& p) { ouverts.push_back(p); },
        [&](const tavolin::Courriel& c) {
            envois.push_back(c);
            return accepte;
        });

    EXPECT_EQ(a.appeler("elvEcrirePdf", {"d1", "JVBERi0xLjcK"}), true);
    EXPECT_EQ(lire(d.chemin / "devis-pdf" / "d1.pdf"), "%PDF-1.7\n");
    EXPECT_TRUE(a.appeler("elvEcrirePdf", {"d1", "pas du base64"}).contains("erreur"));
    EXPECT_TRUE(a.appeler("elvEcrirePdf", {"../x", "JVBERi0xLjcK"}).contains("erreur"));

    EXPECT_EQ(a.appeler("elvOuvrirPdf", {"d1"}), true);
    EXPECT_EQ(a.appeler("elvOuvrirPdf", {"d2"}), false);
    ASSERT_EQ(ouverts.size(), 1u);
    EXPECT_EQ(ouverts[0], fs::canonical(d.chemin / "devis-pdf" / "d1.pdf"));

    const nlohmann::json envoi = {{"id", "d1"},
                                  {"adresse", "a@exemple.fr"},
                                  {"sujet", "Devis 1 : Cuisine"},
                                  {"texte", "Bonjour,\n\nMoi"}};
    EXPECT_EQ(a.appeler("elvCourrielPdf", {envoi}), (nlohmann::json{{"joint", true}}));
    ASSERT_EQ(envois.size(), 1u);
    EXPECT_EQ(envois[0].adresse, "a@exemple.fr");
    EXPECT_EQ(envois[0].sujet, "Devis 1 : Cuisine");
    EXPECT_EQ(envois[0].texte, "Bonjour,\n\nMoi");
    EXPECT_EQ(envois[0].piece, fs::canonical(d.chemin / "devis-pdf" / "d1.pdf"));

    // The mail program refused: the page falls back, told where the file is.
    accepte = false;
    const auto refus = a.appeler("elvCourrielPdf", {envoi});
    EXPECT_EQ(refus["joint"], false);
    EXPECT_EQ(refus["chemin"], fs::canonical(d.chemin / "devis-pdf" / "d1.pdf").string());
    // No file, or an address that reads as an option: nothing is started.
    auto sansFichier = envoi;
    sansFichier["id"] = "d9";
    EXPECT_EQ(a.appeler("elvCourrielPdf", {sansFichier})["joint"], false);
    auto option = envoi;
    option["adresse"] = "--help@x.fr";
    EXPECT_EQ(a.appeler("elvCourrielPdf", {option})["joint"], false);
    EXPECT_EQ(envois.size(), 2u);

    EXPECT_EQ(a.appeler("elvSupprimerPdf", {"d1"}), true);
    EXPECT_EQ(a.appeler("elvOuvrirPdf", {"d1"}), false);
}

} // namespace
