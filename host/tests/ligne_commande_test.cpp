// How the Windows layer writes the command line of the handler it starts: the
// file has no Windows header, so it is built and checked here too.
#include "windows/ligne_commande.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LigneCommandeWindows, Guillemets) {
    const struct {
        std::string argument;
        std::string ecrit;
    } cas[] = {
        {"simple", "simple"},
        {"", R"("")"},
        {"deux mots", R"("deux mots")"},
        {"tab\there", "\"tab\there\""},
        {R"(dit "oui")", R"("dit \"oui\"")"},
        {R"(a"b)", R"("a\"b")"},
        {R"(C:\dossier\)", R"(C:\dossier\)"},            // no blank: left alone
        {R"(C:\mon dossier\)", R"("C:\mon dossier\\")"}, // before the closing quote
        {R"(C:\mon dossier\\)", R"("C:\mon dossier\\\\")"},
        {R"(a\"b c)", R"("a\\\"b c")"}, // before an inner quote
        {R"(a\\b c)", R"("a\\b c")"},   // elsewhere: unchanged
        {R"(\)", R"(\)"},
        {"\"", R"("\"")"},
        {"mailto:a@b.fr?subject=Devis%20n%C2%B01", "mailto:a@b.fr?subject=Devis%20n%C2%B01"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(tavolin::plateforme::argumentWindows(c.argument), c.ecrit) << c.argument;

    EXPECT_EQ(tavolin::plateforme::ligneCommandeWindows(
                  "rundll32", {"url.dll,FileProtocolHandler", "https://exemple.fr/a b"}),
              R"(rundll32 url.dll,FileProtocolHandler "https://exemple.fr/a b")");
    EXPECT_EQ(tavolin::plateforme::ligneCommandeWindows("rundll32", {"url.dll,FileProtocolHandler", ""}),
              R"(rundll32 url.dll,FileProtocolHandler "")");
}

} // namespace
