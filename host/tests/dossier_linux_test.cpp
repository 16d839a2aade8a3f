// The data folder's place under the XDG convention (Linux platform layer).
#include "plateforme.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets (or unsets) an environment variable for one test, then puts it back.
class Variable {
public:
    Variable(const char* nom, std::optional<std::string> valeur) : nom(nom) {
        if (const char* v = std::getenv(nom)) avant = v;
        if (valeur)
            setenv(nom, valeur->c_str(), 1);
        else
            unsetenv(nom);
    }
    ~Variable() {
        if (avant)
            setenv(nom, avant->c_str(), 1);
        else
            unsetenv(nom);
    }

private:
    const char* nom;
    std::optional<std::string> avant;
};

TEST(DossierDonnees, suitLaConventionXdg) {
    const struct {
        std::optional<std::string> home, xdg;
        std::string attendu;
    } cas[] = {
        {"/home/artisan", std::nullopt, "/home/artisan/.local/share/Elvarin/Tavolin"},
        {"/home/artisan", "", "/home/artisan/.local/share/Elvarin/Tavolin"},
        {"/home/artisan", "/srv/donnees", "/srv/donnees/Elvarin/Tavolin"},
        {"/home/artisan/", "/srv//donnees/", "/srv/donnees/Elvarin/Tavolin"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"/home/artisan", "donnees", "/home/artisan/.local/share/Elvarin/Tavolin"},
        // Nothing to go by: relative to the current folder, as with an empty LOCALAPPDATA.
        {std::nullopt, std::nullopt, "Elvarin/Tavolin"},
        {"", "", "Elvarin/Tavolin"},
    };
    for (const auto& c : cas) {
        Variable home("HOME", c.home);
        Variable xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(tavolin::plateforme::dossierDonnees().string(), c.attendu)
            << "HOME=" << c.home.value_or("(absent)") << " XDG_DATA_HOME=" << c.xdg.value_or("(absent)");
    }
}

// The shim marks each message so that the host knows it came through the top
// frame; the mark changes from one start to the next, never within one.
TEST(ShimMessage, donneWindowExternalInvokeVersLeCanalDeLaVueWeb) {
    const std::string& shim = tavolin::plateforme::shimMessage();
    EXPECT_TRUE(shim.starts_with("window.external={invoke:(h=>s=>h.postMessage(\""));
    EXPECT_TRUE(shim.ends_with("\"+s))(window.webkit.messageHandlers.tavolin)}"));
    const auto debut = shim.find('"') + 1;
    const std::string marque = shim.substr(debut, shim.find('"', debut) - debut);
    EXPECT_GE(marque.size(), 20u);
    EXPECT_EQ(marque.find_first_not_of("0123456789:"), std::string::npos);
    EXPECT_EQ(&tavolin::plateforme::shimMessage(), &shim);
}

} // namespace
