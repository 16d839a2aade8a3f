// The record on disk: the whole-or-nothing write of the platform, the record
// file and its revision, the dated copies, their rotation and their listing.
#include "plateforme.hpp"
#include "pont.hpp"
#include "registre.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
// The highest revision these tests expect to be accepted: 2^53 − 1, the largest integer a double
// holds exactly. The apercu tests below expect 2^53 and above to be flagged as out of bounds.
constexpr long long REVISION_MAX_ESSAI = 9007199254740991LL;
using tavolin::Instant;
using tavolin::NomCopie;
using tavolin::Registre;

// A fresh directory under the system temp directory, removed with everything in it when the test
// ends, so each test starts with no record file and no copies folder.
struct Dossier {
    fs::path chemin;
    Dossier() {
        std::string modele = (fs::temp_directory_path() / "tavolin-registre-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place and creates the directory, which is
        // why the template goes through a mutable std::string.
        chemin = ::mkdtemp(modele.data());
    }
    ~Dossier() { fs::remove_all(chemin); }
    // Names of the entries directly under the directory, or under `sous`, sorted so that
    // comparisons with an expected vector do not depend on iteration order. A `sous` that does not
    // exist makes directory_iterator throw.
    std::vector<std::string> noms(const fs::path& sous = {}) const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(chemin / sous)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
};

// Reads the whole file as raw bytes. A missing file gives an empty string rather than an
// exception.
std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes a file directly, outside the platform's whole-or-nothing write, to plant hand-made,
// damaged or foreign files.
void ecrire(const fs::path& p, const std::string& texte) { std::ofstream(p, std::ios::binary) << texte; }

// Builds a record with the given revision and `devis` entries d0, d1, … For example, record(7, 3)
// has revision 7 and three quotes, which apercu must count as 3. Its exact bytes matter, because
// several tests compare files read back against it.
std::string record(long long revision, int devis) {
    std::string t = "{\n  \"revision\": " + std::to_string(revision) + ",\n  \"devis\": [";
    for (int i = 0; i < devis; ++i)
        t += std::string(i ? "," : "") + "{\"id\": \"d" + std::to_string(i) + "\"}";
    return t + "],\n  \"journal\": []\n}";
}

// --- The platform's write ---------------------------------------------------

TEST(EcritureAtomique, remplaceLeFichierEntierSansLaisserDeTemporaire) {
    Dossier d;
    const fs::path cible = d.chemin / "relances.json";
    std::string erreur;
    ASSERT_TRUE(tavolin::plateforme::ecrireAtomique(cible, "ancien", erreur)) << erreur;
    const std::string grand(3'000'000, 'x'); // past any web storage quota
    ASSERT_TRUE(tavolin::plateforme::ecrireAtomique(cible, grand, erreur)) << erreur;
    EXPECT_EQ(lire(cible), grand);
    EXPECT_EQ(d.noms(), std::vector<std::string>{"relances.json"});
    // The written file is expected to carry mode 0600: read and write for the owner, nothing for
    // group or others.
    EXPECT_EQ(fs::status(cible).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(EcritureAtomique, uneEcritureQuiEchoueEnCoursDeRouteLaisseLAncienFichier) {
    Dossier d;
    const fs::path cible = d.chemin / "relances.json";
    std::string erreur;
    ASSERT_TRUE(tavolin::plateforme::ecrireAtomique(cible, "ancien", erreur));

    // A file-size limit makes the write fail after its first bytes, as a full disk would.
    rlimit avant{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &avant), 0);
    // Ignoring SIGXFSZ turns a write past the size limit into a failing call, instead of the
    // signal that would end the test process. The previous handler is kept so it can be put back.
    auto signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = avant;
    // With 4096 bytes allowed, writing 100000 bytes can start and then fails partway through.
    limite.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    const bool ecrit = tavolin::plateforme::ecrireAtomique(cible, std::string(100'000, 'n'), erreur);
    ::setrlimit(RLIMIT_FSIZE, &avant);
    std::signal(SIGXFSZ, signal);

    EXPECT_FALSE(ecrit);
    // rfind with position 0 returning 0 means the message begins with "écriture : ".
    EXPECT_EQ(erreur.rfind("écriture : ", 0), 0u) << erreur;
    EXPECT_EQ(lire(cible), "ancien");
    // Neither the partial content nor a temporary file is left behind.
    EXPECT_EQ(d.noms(), std::vector<std::string>{"relances.json"});
}

TEST(EcritureAtomique, unDossierAbsentEstUneErreurDite) {
    Dossier d;
    std::string erreur;
    // The parent folder is missing. The write must fail with a message and create nothing in the
    // directory.
    EXPECT_FALSE(tavolin::plateforme::ecrireAtomique(d.chemin / "absent" / "relances.json", "x", erreur));
    EXPECT_FALSE(erreur.empty());
    EXPECT_TRUE(d.noms().empty());
}

// --- Names, rotation, reading ------------------------------------------------

TEST(NomCopie, seLitEtSEcritALaMinute) {
    // An Instant here is year, month, day, hour, minute, followed by the rank. Rank 1 is spelled
    // without a suffix, as in "relances-2026-12-05-0803.json", while rank 3 adds "-3".
    const NomCopie n{{2026, 12, 5, 8, 3}, 1};
    EXPECT_EQ(n.texte(), "relances-2026-12-05-0803.json");
    EXPECT_EQ(NomCopie::lire("relances-2026-12-05-0803.json"), n);
    EXPECT_EQ((NomCopie{{2026, 12, 5, 8, 3}, 3}).texte(), "relances-2026-12-05-0803-3.json");
    EXPECT_EQ(NomCopie::lire("relances-2026-12-05-0803-3.json")->rang, 3);
    // The names refused include month 13, hour 24, an explicit "-1" rank, a zero-padded rank, a
    // three-digit time, an empty or non-digit rank, a path prefix, a ".tmp" suffix and another
    // prefix. lire thus accepts only the spelling texte writes.
    for (const char* nom :
         {"relances.json", "relances-2026-12-05-0803.json.tmp", "../relances-2026-12-05-0803.json",
          "relances-2026-13-05-0803.json", "relances-2026-12-05-2460.json", "relances-2026-12-05-0803-1.json",
          "relances-2026-12-05-0803-02.json", "relances-2026-12-05-803.json",
          "relances-2026-12-05-0803-.json", "relances-2026-12-05-0803-2x.json",
          "relances-sauvegarde-2026-12-05-0803.json"})
        EXPECT_FALSE(NomCopie::lire(nom)) << nom;
}

TEST(Rotation, gardeLaPremiereCopieDeTrenteJoursEtLesDixDernieresAutres) {
    std::vector<NomCopie> noms;
    // 40 days, 08:00 each, plus two copies before a change on each of the last 8 days.
    for (int j = 1; j <= 40; ++j) {
        // Days 1–30 fall on 1–30 November, and days 31–40 on 1–10 December.
        const int mois = j <= 30 ? 11 : 12, jour = j <= 30 ? j : j - 30;
        noms.push_back({{2026, mois, jour, 8, 0}, 1});
        // j > 32 covers 3–10 December: 8 days with 2 extra copies each gives the 16 copies that
        // are not their day's first.
        if (j > 32) {
            noms.push_back({{2026, mois, jour, 8, 0}, 2}); // the same minute: a second rank
            noms.push_back({{2026, mois, jour, 17, 45}, 1});
        }
    }
    // That makes 56 copies in all. Keeping the first copy of the 30 latest days plus the 10 latest
    // others keeps 40, so 16 must come back: 10 day-firsts and 6 others.
    auto enTrop = tavolin::copiesEnTrop(noms);
    // Only the set returned is checked, so both sides are sorted before comparing.
    std::sort(enTrop.begin(), enTrop.end());
    std::vector<NomCopie> attendus;
    for (int j = 1; j <= 10; ++j) attendus.push_back({{2026, 11, j, 8, 0}, 1}); // the 10 oldest days
    // Of the 16 others, the 6 oldest go: those of 3, 4 and 5 December.
    attendus.push_back({{2026, 12, 3, 8, 0}, 2});
    attendus.push_back({{2026, 12, 3, 17, 45}, 1});
    attendus.push_back({{2026, 12, 4, 8, 0}, 2});
    attendus.push_back({{2026, 12, 4, 17, 45}, 1});
    attendus.push_back({{2026, 12, 5, 8, 0}, 2});
    attendus.push_back({{2026, 12, 5, 17, 45}, 1});
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(enTrop, attendus);
    // No copies means nothing to remove.
    EXPECT_TRUE(tavolin::copiesEnTrop({}).empty());
}

TEST(Apercu, litLaRevisionEtLeNombreDeDevisSansConstruireLArbre) {
    // Each case gives the text, whether it parses as one whole JSON object, and the expected
    // top-level revision and quote count. A nested "devis" or "revision" is not counted, and a
    // non-integer revision gives nothing. In the truncated case, the revision read before the
    // break is still reported.
    const struct {
        std::string texte;
        bool lisible;
        std::optional<long long> revision;
        std::optional<std::size_t> devis;
    } cas[] = {
        {record(7, 3), true, 7, 3},
        {R"({"devis":[[1,[2]],{"devis":[1,2,3]},"x",null],"revision":12})", true, 12, 4},
        {R"({"devis":[],"a":{"revision":3}})", true, std::nullopt, 0},
        {R"({"revision":"4","devis":{}})", true, std::nullopt, std::nullopt},
        {R"({"revision":9007199254740991,"devis":[]})", true, 9007199254740991LL, 0},
        {R"([{"devis":[1]}])", false, std::nullopt, std::nullopt},
        {R"({"revision":2,"devis":[1,2)", false, 2, std::nullopt},
        {"", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cas) {
        const auto a = tavolin::apercu(c.texte);
        EXPECT_EQ(a.lisible, c.lisible) << c.texte;
        EXPECT_EQ(a.revision, c.revision) << c.texte;
        // For unreadable texts the count is left unchecked; only the revision is compared.
        if (c.lisible) {
            EXPECT_EQ(a.devis, c.devis) << c.texte;
        }
    }
}

TEST(Apercu, uneRevisionHorsDesEntiersSursEstMarquee) {
    // A revision of 2^53 or above, a negative one, a fraction, or any non-number must raise the
    // flag and leave revision empty.
    for (const char* texte :
         {R"({"revision":9007199254740992,"devis":[]})", R"({"revision":9007199254740993})",
          R"({"revision":18446744073709551615})", R"({"revision":-1})", R"({"revision":1.5})",
          R"({"revision":"4"})", R"({"revision":null})", R"({"revision":{"n":1}})", R"({"revision":[1]})"}) {
        const auto a = tavolin::apercu(texte);
        EXPECT_TRUE(a.revisionHorsLimites) << texte;
        EXPECT_FALSE(a.revision) << texte;
    }
    // Zero is within bounds.
    EXPECT_FALSE(tavolin::apercu(R"({"revision":0,"devis":[]})").revisionHorsLimites);
    // A "revision" nested inside another object is not looked at, so its −1 raises no flag.
    EXPECT_FALSE(tavolin::apercu(R"({"devis":[],"a":{"revision":-1}})").revisionHorsLimites);
}

TEST(Rotation, uneCopieDatéeDansLAvenirNeGardePasUnePlaceDeJour) {
    const Instant maintenant{2026, 12, 15, 18, 0};
    std::vector<NomCopie> noms{{{2099, 1, 1, 0, 0}, 1}, {{2027, 3, 2, 9, 0}, 1}};
    // Eleven copies on the current day, 09:00 through 09:10.
    for (int m = 0; m < 11; ++m) noms.push_back({{2026, 12, 15, 9, m}, 1});
    // The clock reads 18:00 on 15 December. Today's 09:00 copy holds the only day place, which
    // leaves 12 others: 09:01–09:10 and the two future-dated copies. The two future ones rank as
    // the oldest, so they are the two beyond the ten kept. Protecting the 2099 copy removes only
    // the 2027 one; no other copy goes in its place.
    auto enTrop = tavolin::copiesEnTrop(noms, maintenant);
    std::sort(enTrop.begin(), enTrop.end());
    // Today's first keeps its day; the two of the future are the oldest others and go.
    EXPECT_EQ(enTrop, (std::vector<NomCopie>{{{2027, 3, 2, 9, 0}, 1}, {{2099, 1, 1, 0, 0}, 1}}));
    // Without the clock, each held a day's place that no later day would take.
    EXPECT_TRUE(tavolin::copiesEnTrop(noms).empty());
    // A protected name never goes.
    EXPECT_EQ(tavolin::copiesEnTrop(noms, maintenant, NomCopie{{2099, 1, 1, 0, 0}, 1}),
              (std::vector<NomCopie>{{{2027, 3, 2, 9, 0}, 1}}));
}

// --- The record and its copies -----------------------------------------------

struct RegistreReel : ::testing::Test {
    Dossier d;
    Instant maintenant{2026, 12, 15, 8, 30};
    // Declared after d and maintenant, so both exist when registre is built. The clock lambda
    // reads maintenant on each call, so a test moves time just by assigning it.
    Registre registre{d.chemin, tavolin::plateforme::ecrireAtomique, [this] { return maintenant; }};
};

TEST_F(RegistreReel, sansFichierRienALireEtRienACopier) {
    EXPECT_FALSE(registre.lire());
    EXPECT_FALSE(registre.revision());
    // With no record file, copier yields no name.
    EXPECT_FALSE(registre.copier());
    EXPECT_TRUE(registre.lister().empty());
}

TEST_F(RegistreReel, uneRevisionDejaEcriteOuDepasseeNEstPasReecrite) {
    EXPECT_EQ(registre.ecrire(record(5, 1), 5), Registre::Ecriture::Ecrite);
    EXPECT_EQ(registre.lire(), record(5, 1));
    EXPECT_EQ(registre.revision(), 5);
    // A revision equal to the one on file counts as stale, just like an older one; the file is
    // left unchanged.
    EXPECT_EQ(registre.ecrire(record(5, 2), 5), Registre::Ecriture::Perimee);
    EXPECT_EQ(registre.ecrire(record(4, 2), 4), Registre::Ecriture::Perimee);
    EXPECT_EQ(registre.lire(), record(5, 1));
    EXPECT_EQ(registre.ecrire(record(6, 2), 6), Registre::Ecriture::Ecrite);
    // A file without revision (written by hand, say) takes any.
    ecrire(registre.chemin(), R"({"devis":[]})");
    // After a file with no revision, even revision 1 is accepted, following revision 6.
    EXPECT_EQ(registre.ecrire(record(1, 0), 1), Registre::Ecriture::Ecrite);
}

TEST_F(RegistreReel, laPremiereEcritureDuJourGardeLeFichierDeLaVeille) {
    // This is the first write at 08:30, with no file yet.
    registre.ecrire(record(1, 1), 1); // no file yet: nothing to copy
    EXPECT_FALSE(fs::exists(registre.dossierCopies()));
    registre.ecrire(record(2, 2), 2); // same day, but no copy of the day yet: yesterday's file is kept
    maintenant.minute = 45;
    // A copy of the day already exists, so this write makes none.
    registre.ecrire(record(3, 3), 3);
    EXPECT_EQ(d.noms("sauvegardes"), std::vector<std::string>{"relances-2026-12-15-0830.json"});
    // The copy holds what the file contained before the write (record 1), named after the minute
    // of that write.
    EXPECT_EQ(lire(registre.dossierCopies() / "relances-2026-12-15-0830.json"), record(1, 1));

    // On a new day, the first write copies the file as it stood, which is record 3.
    maintenant = {2026, 12, 16, 7, 5};
    registre.ecrire(record(4, 4), 4);
    EXPECT_EQ(lire(registre.dossierCopies() / "relances-2026-12-16-0705.json"), record(3, 3));
    // Copies live in the "sauvegardes" subfolder, next to the record file.
    EXPECT_EQ(d.noms(), (std::vector<std::string>{"relances.json", "sauvegardes"}));
}

TEST_F(RegistreReel, lesCopiesDUneMemeMinuteNeSEcrasentPas) {
    registre.ecrire(record(1, 1), 1);
    EXPECT_EQ(registre.copier(), "relances-2026-12-15-0830.json");
    registre.ecrire(record(2, 2), 2);
    // Rank 1 of 08:30 is taken, so the next free rank, 2, is used.
    EXPECT_EQ(registre.copier(), "relances-2026-12-15-0830-2.json");
    registre.ecrire(record(3, 3), 3);
    EXPECT_EQ(registre.copier(), "relances-2026-12-15-0830-3.json");
    EXPECT_EQ(registre.lireCopie("relances-2026-12-15-0830.json"), record(1, 1));
    EXPECT_EQ(registre.lireCopie("relances-2026-12-15-0830-2.json"), record(2, 2));
}

TEST_F(RegistreReel, laListeVaDeLaPlusRecenteALaPlusAncienneAvecSesDevis) {
    registre.ecrire(record(1, 2), 1);
    registre.copier();
    maintenant = {2026, 12, 16, 9, 0};
    registre.ecrire(record(2, 5), 2); // the day's first write: its record is the newest copy's, none made
    registre.copier();
    ecrire(registre.dossierCopies() / "relances-2026-12-14-1200.json", "{tronqué");
    ecrire(registre.dossierCopies() / "notes.txt", "à moi");

    // Three entries are expected, newest first. A copy that cannot be read is still listed, with
    // no quote count. notes.txt is not a copy name, so it does not appear.
    const auto liste = registre.lister();
    std::vector<std::pair<std::string, std::optional<std::size_t>>> vue;
    for (const auto& c : liste) vue.emplace_back(c.nom.texte(), c.devis);
    EXPECT_EQ(vue, (std::vector<std::pair<std::string, std::optional<std::size_t>>>{
                       {"relances-2026-12-16-0900.json", 5},
                       {"relances-2026-12-15-0830.json", 2},
                       {"relances-2026-12-14-1200.json", std::nullopt},
                   }));
}

TEST_F(RegistreReel, laRotationNeTouchePasAuxAutresFichiers) {
    registre.ecrire(record(1, 1), 1);
    fs::create_directories(registre.dossierCopies());
    ecrire(registre.dossierCopies() / "notes.txt", "à moi");
    // Copies are made at 08:00 through 08:14. 08:00 is the day's first and keeps its place,
    // leaving 14 others, of which the 4 oldest (08:01–08:04) are removed.
    for (int i = 0; i < 15; ++i) {
        maintenant.minute = i;
        registre.ecrire(record(i + 2, i + 1), i + 2);
        registre.copier();
    }
    // The day's first, and the ten latest others.
    EXPECT_EQ(registre.lister().size(), 11u);
    EXPECT_TRUE(fs::exists(registre.dossierCopies() / "relances-2026-12-15-0800.json"));
    EXPECT_FALSE(fs::exists(registre.dossierCopies() / "relances-2026-12-15-0804.json"));
    EXPECT_TRUE(fs::exists(registre.dossierCopies() / "relances-2026-12-15-0805.json"));
    // Rotation leaves files that are not copies untouched.
    EXPECT_EQ(lire(registre.dossierCopies() / "notes.txt"), "à moi");
}

TEST_F(RegistreReel, seulUnObjetJsonDeLaBonneRevisionRemplaceLeFichier) {
    registre.ecrire(record(1, 1), 1);
    // Each text must be refused with an exception and leave record 1 in place. The cases cover:
    // not JSON (even with a very high revision), empty text, a non-object top level, truncation,
    // trailing content, a revision in the text that differs from the one given, a revision past
    // 2^53, a given revision of 0 or below, and a revision written as a string.
    const struct {
        std::string texte;
        long long revision;
    } refuses[] = {
        {"pas du JSON <b>", 1000000},
        {"", 2},
        {"[1,2]", 2},
        {"\"texte\"", 2},
        {"42", 2},
        {R"({"revision":2,"devis":[)", 2},
        {R"({"devis":[]} {})", 2},
        {record(3, 1), 2},
        {R"({"revision":9007199254740993,"devis":[]})", 9007199254740992LL},
        {record(0, 1), 0},
        {R"({"devis":[]})", -4},
        {R"({"revision":"2","devis":[]})", 2},
    };
    for (const auto& c : refuses) {
        EXPECT_THROW(registre.ecrire(c.texte, c.revision), std::runtime_error) << c.texte;
        EXPECT_EQ(registre.lire(), record(1, 1)) << c.texte;
    }
    // A record without a revision of its own takes the one given.
    EXPECT_EQ(registre.ecrire(R"({"devis":[]})", 2), Registre::Ecriture::Ecrite);
    // 2^53 − 1 passes, both in the text and as the argument.
    EXPECT_EQ(registre.ecrire(record(REVISION_MAX_ESSAI, 1), REVISION_MAX_ESSAI), Registre::Ecriture::Ecrite);
}

TEST_F(RegistreReel, unFichierDontLaRevisionEstHorsLimitesRefuseTouteEcritureEnLeDisant) {
    const std::string hors = R"({"revision":9007199254740993,"devis":[{"id":"d1"}]})";
    ecrire(registre.chemin(), hors);
    // The file's revision cannot be represented, so reading it throws rather than giving a value.
    EXPECT_THROW(registre.revision(), std::runtime_error);
    // Refused, and said: never the silent "already newer" of a stale write.
    for (long long r : {1LL, 5LL, REVISION_MAX_ESSAI})
        EXPECT_THROW(registre.ecrire(record(r, 1), r), std::runtime_error) << r;
    // Every refused write left the file byte for byte.
    EXPECT_EQ(registre.lire(), hors);
}

TEST_F(RegistreReel, unFichierIllisibleEstMisDeCoteEntierSousUnNomQueLaRotationIgnore) {
    // With no record file, there is nothing to set aside.
    EXPECT_FALSE(registre.ecarter());
    const std::string abime = "{\"revision\": 4, \"devis\": [{\"id\"";
    ecrire(registre.chemin(), abime);
    const auto chemin = registre.ecarter();
    ASSERT_TRUE(chemin);
    // The damaged file moves to the main folder, not to the copies folder, under a name stamped
    // with the clock's minute.
    EXPECT_EQ(*chemin, d.chemin / "relances-illisible-2026-12-15-0830.json");
    EXPECT_EQ(lire(*chemin), abime);
    EXPECT_FALSE(fs::exists(registre.chemin()));
    // A second in the same minute takes the next rank; neither is a copy.
    ecrire(registre.chemin(), "\x01\x02");
    EXPECT_EQ(*registre.ecarter(), d.chemin / "relances-illisible-2026-12-15-0830-2.json");
    // The set-aside name does not parse as a copy name, which is what keeps rotation and listing
    // away from it.
    EXPECT_FALSE(NomCopie::lire("relances-illisible-2026-12-15-0830.json"));
    // Many copies and rotations later, both are still there.
    for (int i = 0; i < 50; ++i) {
        // i / 20 spreads the 50 writes over 15, 16 and 17 December, at 09:00–09:19. That is far
        // more than ten copies, so rotation runs repeatedly.
        maintenant = {2026, 12, 15 + i / 20, 9, i % 20};
        registre.ecrire(record(i + 1, i + 1), i + 1);
        registre.copier();
    }
    EXPECT_EQ(lire(d.chemin / "relances-illisible-2026-12-15-0830.json"), abime);
    EXPECT_TRUE(fs::exists(d.chemin / "relances-illisible-2026-12-15-0830-2.json"));
}

TEST_F(RegistreReel, niCopieVideNiCopieIdentiqueALaDerniere) {
    registre.ecrire(record(1, 0), 1);
    // A record with an empty quote list is not copied.
    EXPECT_FALSE(registre.copier()); // no quote: no copy
    registre.ecrire(record(2, 3), 2);
    // Rank 1 is still free. The day's first write before it replaced a record with no quotes, so
    // it kept nothing.
    EXPECT_EQ(registre.copier(), "relances-2026-12-15-0830.json");
    maintenant.minute = 40;
    // The same record under a later revision, as written by a save that changed nothing.
    registre.ecrire(record(3, 3), 3);
    // Record 3 differs from the 08:30 copy only by its revision. copier answers with that copy's
    // name and writes no new file.
    EXPECT_EQ(registre.copier(), "relances-2026-12-15-0830.json");
    EXPECT_EQ(d.noms("sauvegardes"), std::vector<std::string>{"relances-2026-12-15-0830.json"});
    registre.ecrire(record(4, 0), 4);
    EXPECT_FALSE(registre.copier());
    EXPECT_EQ(d.noms("sauvegardes"), std::vector<std::string>{"relances-2026-12-15-0830.json"});
}

TEST_F(RegistreReel, laRotationGardeLaDerniereCopieQuiTientDesDevis) {
    // Twelve quotes typed by hand, copied before a change at 18:50; then a day
    // of erasures (no copy: nothing in them) and of records holding no quote.
    maintenant = {2026, 12, 15, 8, 0};
    // No file exists yet, so this write copies nothing.
    registre.ecrire(record(1, 1), 1);
    registre.copier(); // the day's first
    maintenant = {2026, 12, 15, 18, 50};
    registre.ecrire(record(2, 12), 2);
    EXPECT_EQ(registre.copier(), "relances-2026-12-15-1850.json");
    long long revision = 2;
    for (int i = 0; i < 11; ++i) {
        maintenant = {2026, 12, 15, 19, i};
        ++revision;
        registre.ecrire(record(revision, 0), revision);
        EXPECT_FALSE(registre.copier());
        // These records have no "devis" key, and their journal changes each minute. The count
        // below shows they are copied, one per minute from 19:00 to 19:10.
        const std::string sansDevis =
            R"({"revision":)" + std::to_string(++revision) + R"(,"journal":[)" + std::to_string(i) + "]}";
        registre.ecrire(sansDevis, revision);
        registre.copier();
    }
    EXPECT_EQ(lire(registre.dossierCopies() / "relances-2026-12-15-1850.json"), record(2, 12));
    // The day's first, the 18:50 one, and ten others: the oldest of those went.
    EXPECT_EQ(registre.lister().size(), 12u);
    EXPECT_FALSE(fs::exists(registre.dossierCopies() / "relances-2026-12-15-1900.json"));
}

TEST_F(RegistreReel, uneCopieDatéeDansLAvenirFinitParPartir) {
    fs::create_directories(registre.dossierCopies());
    ecrire(registre.dossierCopies() / "relances-2099-01-01-0000.json", record(1, 1));
    for (int i = 0; i < 12; ++i) {
        maintenant.minute = i;
        registre.ecrire(record(i + 2, i + 1), i + 2);
        registre.copier();
    }
    // Ranked as older than any of today's copies, the 2099 copy is among those removed once more
    // than ten others pile up.
    EXPECT_FALSE(fs::exists(registre.dossierCopies() / "relances-2099-01-01-0000.json"));
}

TEST_F(RegistreReel, seulUnNomDeCopiePeutEtreLu) {
    registre.ecrire(record(1, 1), 1);
    // Only 08:30 exists, so the well-formed 08:31 name is refused as well.
    registre.copier();
    for (const char* nom :
         {"../relances.json", "relances.json", "/etc/passwd", "relances-2026-12-15-0831.json"})
        EXPECT_THROW(registre.lireCopie(nom), std::runtime_error) << nom;
}

TEST(Registre, uneEcritureQuiEchoueLeDitEtLaisseLAncienFichier) {
    Dossier d;
    int appels = 0;
    // The platform's write, made to fail on the record's second write after a torn start.
    Registre registre(
        d.chemin,
        [&](const fs::path& cible, std::string_view contenu, std::string& erreur) {
            // Only writes to the record file are counted. Anything else written through this
            // function under another name, such as a copy, does not shift the count.
            if (cible.filename() == "relances.json" && ++appels == 2) {
                // Leaves a torn partial file and removes it, as a failing whole-or-nothing write
                // would, before reporting a full disk.
                ecrire(fs::path(cible) += ".partiel", std::string(contenu.substr(0, 10)));
                fs::remove(fs::path(cible) += ".partiel");
                erreur = "écriture : No space left on device";
                return false;
            }
            return tavolin::plateforme::ecrireAtomique(cible, contenu, erreur);
        },
        [] {
            return Instant{2026, 12, 15, 8, 30};
        });
    registre.ecrire(record(1, 1), 1);
    try {
        registre.ecrire(record(2, 2), 2);
        FAIL() << "pas d'erreur";
    } catch (const std::runtime_error& e) {
        // The platform's error text reaches the caller unchanged.
        EXPECT_STREQ(e.what(), "écriture : No space left on device");
    }
    EXPECT_EQ(registre.lire(), record(1, 1));
    // The failed write did not advance the revision.
    EXPECT_EQ(registre.revision(), 1);
}

// --- Through the bridge ------------------------------------------------------

struct RegistreParLePont : RegistreReel {
    tavolin::Pont pont;
    // Binds the registry's methods, by name, to the bridge that the page calls.
    void SetUp() override { tavolin::lierRegistre(pont, registre); }
    std::string appel(const std::string& methode, const std::string& params) {
        // Wraps the method and parameters as a call with id 1, and returns the script the bridge
        // sends back.
        return pont.traiter(R"({"id":1,"method":")" + methode + R"(","params":)" + params + "}")->contenu;
    }
    static std::string resolu(const std::string& valeur) {
        // The script expected when call 1 succeeds: it resolves the page's pending promise with
        // the value, then clears its slot.
        return "window._rpc[1].resolve(" + valeur + "); window._rpc[1] = undefined";
    }
};

TEST_F(RegistreParLePont, lesMethodesDonnentLeursResultatsEnJson) {
    // Absent results come back as JSON null.
    EXPECT_EQ(appel("elvLireRegistre", "[]"), resolu("null"));
    EXPECT_EQ(appel("elvRevisionRegistre", "[]"), resolu("null"));
    EXPECT_EQ(appel("elvCopierRegistre", "[]"), resolu("null"));
    EXPECT_EQ(
        appel("elvEcrireRegistre", R"(["{\"revision\":3,\"devis\":[{\"client\":\"Mme Lefèvre\"}]}",3])"),
        resolu("true"));
    // Revision 3 is already on file, so this write is stale and answers false rather than failing.
    EXPECT_EQ(appel("elvEcrireRegistre", R"(["{}",3])"), resolu("false"));
    EXPECT_EQ(appel("elvLireRegistre", "[]"),
              resolu(R"("{\"revision\":3,\"devis\":[{\"client\":\"Mme Lefèvre\"}]}")"));
    EXPECT_EQ(appel("elvRevisionRegistre", "[]"), resolu("3"));
    EXPECT_EQ(appel("elvCopierRegistre", "[]"), resolu(R"("relances-2026-12-15-0830.json")"));
    // Each copy is listed with its quote count, time, day and name.
    EXPECT_EQ(
        appel("elvListerCopies", "[]"),
        resolu(R"([{"devis":1,"heure":"08:30","jour":"2026-12-15","nom":"relances-2026-12-15-0830.json"}])"));
    EXPECT_EQ(appel("elvLireCopie", R"(["relances-2026-12-15-0830.json"])"),
              resolu(R"("{\"revision\":3,\"devis\":[{\"client\":\"Mme Lefèvre\"}]}")"));
}

TEST_F(RegistreParLePont, unFichierQuiNEstPasDeLUtf8SeLitAvecDesCaracteresDeRemplacement) {
    ecrire(registre.chemin(), "{\"devis\":\xff\xfe[");
    // Each byte that is not valid UTF-8 becomes U+FFFD in the returned string: here \xff\xfe
    // becomes two replacement characters.
    EXPECT_EQ(appel("elvLireRegistre", "[]"), resolu("\"{\\\"devis\\\":\uFFFD\uFFFD[\""));
}

// A whole record is no script for the page to compile: it comes as it is,
// mended when damaged.
TEST_F(RegistreParLePont, unGrandRecordArriveTelQuelEtUnAbimeRepare) {
    std::string texte = "{\"revision\":2,\"devis\":[";
    // 200 entries carrying escaped quotes, a backslash, the JSON escape for U+2028 and a
    // surrogate-pair escape, all of which must pass through untouched.
    for (int i = 0; i < 200; ++i) texte += R"({"client":"Mme \"Lef\u00e8vre\" \\ \u2028 \ud83d\ude00"},)";
    texte += "{}]}";
    ecrire(registre.chemin(), texte);
    const auto r = pont.traiter(R"({"id":4,"method":"elvLireRegistre","params":[]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->genre, tavolin::Pont::Reponse::Genre::Texte);
    // A Texte answer is the call id, a newline, then the record as stored, rather than a resolve
    // script.
    EXPECT_EQ(r->contenu, "4\n" + texte);

    ecrire(registre.chemin(), texte + "\xff");
    // A trailing invalid byte is mended to U+FFFD; the rest of the text is unchanged.
    EXPECT_EQ(pont.traiter(R"({"id":5,"method":"elvLireRegistre","params":[]})")->contenu,
              "5\n" + texte + "\uFFFD");
}

TEST_F(RegistreParLePont, lesErreursRejettentLaPromesse) {
    const std::string rejet = "window._rpc[1].reject(";
    // A missing argument rejects with the bridge's arity message.
    EXPECT_EQ(appel("elvEcrireRegistre", R"(["{}"])").rfind(rejet + "\"function arguments mismatch\"", 0),
              0u);
    // Arguments of the wrong type reject with the JSON library's type_error text.
    EXPECT_EQ(appel("elvEcrireRegistre", R"([3,"{}"])").rfind(rejet + "\"[json.exception.type_error", 0), 0u);
    EXPECT_EQ(appel("elvLireCopie", R"(["../relances.json"])").rfind(rejet + "\"ce n'est pas une copie", 0),
              0u);
    // None of the rejected calls created the record file.
    EXPECT_FALSE(fs::exists(registre.chemin()));
}

} // namespace
