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
    EXPECT_EQ(*r, resolu(1));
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
    EXPECT_EQ(*r, resolu(4));
    EXPECT_EQ(recus, std::vector<std::string>{""});
}

TEST_F(PontLie, unNombreDArgumentsFauxEstRejeteSansAppel) {
    for (const char* params : {"[]", R"(["https://a.fr","https://b.fr"])"}) {
        auto r = pont.traiter(std::string(R"({"id":2,"method":"elvOuvrir","params":)") + params + "}");
        ASSERT_TRUE(r) << params;
        EXPECT_EQ(*r, rejete(2, "\"function arguments mismatch\"")) << params;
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
        EXPECT_EQ(*r,
                  rejete(3, std::string("\"[json.exception.type_error.302] type must be string, but is ") +
                                c.type + "\""))
            << c.argument;
    }
    EXPECT_TRUE(recus.empty());
}

TEST_F(PontLie, uneMethodeInconnueEstResolueParNullSansRienAppeler) {
    auto r = pont.traiter(R"({"id":9,"method":"autre","params":[1,2,3]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, resolu(9));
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
    EXPECT_EQ(*r, resolu(6));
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
    EXPECT_EQ(*pont.traiter(R"({"id":123456789012,"method":"elvOuvrir","params":["tel:0600000000"]})"),
              "window._rpc[123456789012].resolve(null); window._rpc[123456789012] = undefined");
}

TEST(Pont, uneErreurDeLaFonctionLieeDevientUnRejet) {
    Pont pont;
    pont.lier("f", [](const std::string&) { throw std::runtime_error("refus \"net\"\n"); });
    EXPECT_EQ(*pont.traiter(R"({"id":5,"method":"f","params":["x"]})"), rejete(5, R"("refus \"net\"\n")"));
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
