/*
 * Checks the script that gives the page a frozen object naming the platform and the data folder.
 * Each test strips the fixed wrapper and parses the rest as JSON, so a path that could close the
 * string, or that is not UTF-8, must still come back as one text value.
 */
#include "fenetre_hote.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// The object that the script gives the page, read back as JSON.
nlohmann::json objetDonne(const std::string& script) {
    const std::string debut = "window.elvHote=Object.freeze(";
    const std::string fin = ");";
    EXPECT_TRUE(script.starts_with(debut)) << script;
    EXPECT_TRUE(script.ends_with(fin)) << script;
    // Only what lies between the two ends must parse as JSON, or the parse throws and the test
    // fails.
    return nlohmann::json::parse(script.substr(debut.size(), script.size() - debut.size() - fin.size()));
}

TEST(ScriptHote, NommeLaPlateformeEtLeDossierDesDonnees) {
    const auto objet = objetDonne(tavolin::scriptHote("/home/jeanne/.local/share/Elvarin/Tavolin"));
    EXPECT_EQ(objet, (nlohmann::json{{"plateforme", "Linux"},
                                     {"dossier", "/home/jeanne/.local/share/Elvarin/Tavolin"}}));
}

TEST(ScriptHote, UnCheminQuiFermeraitLeScriptResteUnTexte) {
    const std::string bizarre = "/tmp/a\");alert(1);//\u00E9t\u00E9";
    EXPECT_EQ(objetDonne(tavolin::scriptHote(bizarre))["dossier"], bizarre);
}

TEST(ScriptHote, UnCheminQuiNEstPasDeLUtf8EstMontreQuandMeme) {
    const auto objet = objetDonne(tavolin::scriptHote(std::string("/tmp/caf\xE9")));
    // The lone byte 0xE9 is not UTF-8, so it comes back as the replacement character U+FFFD.
    EXPECT_EQ(objet["dossier"], "/tmp/caf\xEF\xBF\xBD");
}

} // namespace
