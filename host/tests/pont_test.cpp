#include "pont.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using tavolin::Pont;

struct PontLie : ::testing::Test {
    Pont pont;
    std::vector<std::string> recus;
    void SetUp() override {
        pont.lier("elvOuvrir", [this](const std::string& url) { recus.push_back(url); });
    }
};

std::string resolu(int id) {
    const std::string n = std::to_string(id);
    return "window._rpc[" + n + "].resolve(null); window._rpc[" + n + "] = undefined";
}

std::string rejete(int id, const std::string& messageJson) {
    const std::string n = std::to_string(id);
    return "window._rpc[" + n + "].reject(" + messageJson + "); window._rpc[" + n + "] = undefined";
}

TEST_F(PontLie, unAppelTexteEstTransmisEtResoluParNull) {
    auto r = pont.traiter(R"({"id":1,"method":"elvOuvrir","params":["mailto:a@b.fr?subject=Devis%20D-12"]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->contenu, resolu(1));
    EXPECT_EQ(recus, std::vector<std::string>{"mailto:a@b.fr?subject=Devis%20D-12"});
}

TEST_F(PontLie, lesTextesNonAsciiArriventIntacts) {
    pont.traiter(
        R"({"id":7,"method":"elvOuvrir","params":["sms:?body=Bonjour\u00a0! \u00e9t\u00e9 \ud83d\ude00"]})");
    EXPECT_EQ(recus, std::vector<std::string>{"sms:?body=Bonjour\u00a0! \u00e9t\u00e9 \U0001F600"});
}

TEST_F(PontLie, nullPasseLeTexteVide) {
    auto r = pont.traiter(R"({"id":4,"method":"elvOuvrir","params":[null]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->contenu, resolu(4));
    EXPECT_EQ(recus, std::vector<std::string>{""});
}

TEST_F(PontLie, unNombreDArgumentsFauxEstRejeteSansAppel) {
    for (const char* params : {"[]", R"(["https://a.fr","https://b.fr"])"}) {
        auto r = pont.traiter(std::string(R"({"id":2,"method":"elvOuvrir","params":)") + params + "}");
        ASSERT_TRUE(r) << params;
        EXPECT_EQ(r->contenu, rejete(2, "\"function arguments mismatch\"")) << params;
    }
    EXPECT_TRUE(recus.empty());
}

TEST_F(PontLie, unArgumentDUnAutreTypeEstRejeteAvecLeMessageDuDecodeur) {
    const struct {
        const char* argument;
        const char* type;
    } cas[] = {{"42", "number"},
               {"1.5", "number"},
               {"true", "boolean"},
               {R"({"a":1})", "object"},
               {R"(["x"])", "array"}};
    for (const auto& c : cas) {
        auto r = pont.traiter(std::string(R"({"id":3,"method":"elvOuvrir","params":[)") + c.argument + "]}");
        ASSERT_TRUE(r) << c.argument;
        EXPECT_EQ(r->contenu,
                  rejete(3, std::string("\"[json.exception.type_error.302] type must be string, but is ") +
                                c.type + "\""))
            << c.argument;
    }
    EXPECT_TRUE(recus.empty());
}

TEST_F(PontLie, uneMethodeInconnueEstResolueParNullSansRienAppeler) {
    auto r = pont.traiter(R"({"id":9,"method":"autre","params":[1,2,3]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->contenu, resolu(9));
    EXPECT_TRUE(recus.empty());
}

TEST_F(PontLie, cEQuiNEstPasUnAppelEstIgnoreSansReponse) {
    for (const char* message : {
             "",
             "pas du json",
             "[1,2]",
             "\"texte\"",
             "null",
             R"({"method":"elvOuvrir","params":["https://a.fr"]})",
             R"({"id":"1","method":"elvOuvrir","params":["https://a.fr"]})",
             R"({"id":1.5,"method":"elvOuvrir","params":["https://a.fr"]})",
             R"({"id":1,"params":["https://a.fr"]})",
             R"({"id":1,"method":7,"params":["https://a.fr"]})",
             R"({"id":1,"method":"elvOuvrir"})",
             R"({"id":1,"method":"elvOuvrir","params":"https://a.fr"})",
             R"({"id":1,"method":"elvOuvrir","params":["https://a.fr"])",
         }) {
        EXPECT_FALSE(pont.traiter(message)) << message;
    }
    EXPECT_TRUE(recus.empty());
}

// A long text follows the envelope after a line break, unescaped, in place of
// the null at index "suite"; anything else after a line break drops the call.
TEST_F(PontLie, unTexteQuiSuitLEnveloppeArriveTelQuel) {
    const std::string texte = "sms:?body=\"cit\u00e9\"\n\\ deux lignes\u00a0!";
    auto r = pont.traiter(R"({"id":6,"method":"elvOuvrir","params":[null],"suite":0})" + std::string("\n") +
                          texte);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->contenu, resolu(6));
    EXPECT_EQ(recus, std::vector<std::string>{texte});
    recus.clear();
    for (const std::string& message : {
             std::string(R"({"id":1,"method":"elvOuvrir","params":["a"]})") + "\nb",
             std::string(R"({"id":1,"method":"elvOuvrir","params":[null],"suite":0})"),
             std::string(R"({"id":1,"method":"elvOuvrir","params":["a"],"suite":0})") + "\nb",
             std::string(R"({"id":1,"method":"elvOuvrir","params":[null],"suite":1})") + "\nb",
             std::string(R"({"id":1,"method":"elvOuvrir","params":[null],"suite":-1})") + "\nb",
             std::string(R"({"id":1,"method":"elvOuvrir","params":[null],"suite":"0"})") + "\nb",
         }) {
        EXPECT_FALSE(pont.traiter(message)) << message;
    }
    EXPECT_TRUE(recus.empty());
}

TEST_F(PontLie, lIdentifiantEstRecopieTelQuel) {
    EXPECT_EQ(
        pont.traiter(R"({"id":123456789012,"method":"elvOuvrir","params":["tel:0600000000"]})")->contenu,
        "window._rpc[123456789012].resolve(null); window._rpc[123456789012] = undefined");
}

TEST(Pont, uneErreurDeLaFonctionLieeDevientUnRejet) {
    Pont pont;
    pont.lier("f", [](const std::string&) { throw std::runtime_error("refus \"net\"\n"); });
    EXPECT_EQ(pont.traiter(R"({"id":5,"method":"f","params":["x"]})")->contenu,
              rejete(5, R"("refus \"net\"\n")"));
}

// A long text result is no script: the page gets it as a value, after its
// call's id and a line break, with nothing escaped. A short one, or one that
// no platform could hand over as it is, stays a reply script.
TEST(Pont, unLongTexteResultatEstRemisTelQuelApresLIdentifiant) {
    Pont pont;
    std::string texte;
    pont.lier("lire", 0, [&texte](const nlohmann::json&) { return nlohmann::json(texte); });
    const std::string difficile =
        "\"cit\u00e9\" \\ \\\" \n\r\t \u2028\u2029 \U0001F600 \u00a0\u202f </script> ";
    const std::string appel = R"({"id":8,"method":"lire","params":[]})";
    std::string long_;
    while (long_.size() <= 4096) long_ += difficile;
    texte = long_;
    auto r = pont.traiter(appel);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->genre, Pont::Reponse::Genre::Texte);
    EXPECT_EQ(r->contenu, "8\n" + long_);

    const struct {
        const char* nom;
        std::string texte;
    } scripts[] = {{"court", difficile},
                   {"avec un NUL", long_ + std::string(1, '\0')},
                   {"pas de l'UTF-8", long_ + "\xff"}};
    for (const auto& c : scripts) {
        texte = c.texte;
        r = pont.traiter(appel);
        ASSERT_TRUE(r) << c.nom;
        EXPECT_EQ(r->genre, Pont::Reponse::Genre::Script) << c.nom;
        EXPECT_EQ(r->contenu.rfind("window._rpc[8].", 0), 0u) << c.nom;
    }
}

TEST(Pont, utf8Valide) {
    const struct {
        std::string texte;
        bool valide;
    } cas[] = {
        {"", true},
        {"abc\n", true},
        {std::string(1, '\0'), true},
        {"\u00e9\u00a0\u2028\U0001F600\U0010FFFF", true},
        {"\xc3", false},             // cut short
        {"\xc3\x28", false},         // a continuation byte missing
        {"\x80", false},             // a lone continuation byte
        {"\xc0\xaf", false},         // overlong
        {"\xe0\x80\xaf", false},     // overlong
        {"\xf0\x80\x80\xaf", false}, // overlong
        {"\xed\xa0\x80", false},     // a surrogate
        {"\xf4\x90\x80\x80", false}, // past U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\xff", false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(tavolin::utf8Valide(c.texte), c.valide) << testing::PrintToString(c.texte);
}

TEST(Pont, laFileRendSesTachesDansLOrdrePuisSeVide) {
    Pont pont;
    std::vector<int> ordre;
    for (int i = 1; i <= 3; ++i) pont.enfiler([&ordre, i] { ordre.push_back(i); });
    for (auto& tache : pont.prendre()) tache();
    EXPECT_EQ(ordre, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(pont.prendre().empty());
}

TEST(Pont, laFileAccepteDesTachesDeTousLesFils) {
    Pont pont;
    std::vector<std::thread> fils;
    for (int f = 0; f < 4; ++f)
        fils.emplace_back([&pont] {
            for (int i = 0; i < 1000; ++i) pont.enfiler([] {});
        });
    size_t total = 0;
    while (total < 4000) total += pont.prendre().size();
    for (auto& f : fils) f.join();
    EXPECT_EQ(total, 4000u);
    EXPECT_TRUE(pont.prendre().empty());
}

TEST(Pont, leStubCommenceParLeNomEnJson) {
    EXPECT_EQ(Pont::stub("elvOuvrir").rfind("(function() { var name = \"elvOuvrir\";", 0), 0u);
    EXPECT_EQ(Pont::stub("a\"b").rfind("(function() { var name = \"a\\\"b\";", 0), 0u);
}

TEST(Pont, leScriptDInterceptionCommenceParUnSautDeLigne) {
    ASSERT_FALSE(tavolin::SCRIPT_INTERCEPTION.empty());
    EXPECT_EQ(tavolin::SCRIPT_INTERCEPTION.front(), '\n');
}

} // namespace
