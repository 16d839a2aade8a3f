// Where the window may go, for each kind of request the web views report.
#include "navigation.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tavolin::Decision;
using tavolin::Demande;

const std::string ORIGINE = "http://127.0.0.1:47821";

TEST(Navigation, OrigineDUneAdresse) {
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"http://127.0.0.1:47821/", ORIGINE},
        {"http://127.0.0.1:47821", ORIGINE},
        {"HTTP://127.0.0.1:047821/?film#x", ORIGINE},
        {"http://127.0.0.1:47821?film", ORIGINE},
        {"blob:http://127.0.0.1:47821/4f1c-aa", ORIGINE},
        {"http://127.0.0.1:47822/", "http://127.0.0.1:47822"},
        {"http://127.0.0.1/", "http://127.0.0.1"},
        {"http://127.0.0.1:80/", "http://127.0.0.1"},
        {"https://Elvarin.FR:443/outils/", "https://elvarin.fr"},
        {"http://[::1]:47821/", "http://[::1]:47821"},
        {"http://127.0.0.1:47821@ailleurs.example/", ""},
        {"http://127.0.0.1:47x21/", ""},
        {"http://:47821/", ""},
        {"file:///home/moi/devis.csv", ""},
        {"mailto:a@b.fr", ""},
        {"about:blank", ""},
        {"data:text/html,<p>x", ""},
        {"", ""},
    };
    for (const auto& [adresse, origine] : cas) EXPECT_EQ(tavolin::origineDe(adresse), origine) << adresse;
}

TEST(Navigation, ChaqueDemandeSelonLAdresse) {
    struct Cas {
        std::string adresse;
        Decision page, cadre, fenetre, depot;
    };
    const auto G = Decision::Garder, O = Decision::Ouvreur, R = Decision::Refuser;
    const std::vector<Cas> cas = {
        // The page itself: kept in place, never a second window, never by a drop.
        {"http://127.0.0.1:47821/", G, G, O, R},
        {"http://127.0.0.1:47821/?film", G, G, O, R},
        {"blob:http://127.0.0.1:47821/4f1c", G, G, R, R},
        // Another port of the range is another origin, with other data.
        {"http://127.0.0.1:47822/", O, R, O, O},
        {"https://elvarin.fr/", O, R, O, O},
        {"mailto:jean@exemple.fr?subject=Devis", O, R, O, O},
        {"sms:+33612345678?body=Bonjour", O, R, O, O},
        {"tel:+33612345678", O, R, O, O},
        // Nothing the opener refuses goes anywhere.
        {"file:///home/moi/devis.csv", R, R, R, R},
        {"data:text/html,<script>1</script>", R, R, R, R},
        {"blob:https://ailleurs.example/1", R, R, R, R},
        {"ftp://exemple.fr/", R, R, R, R},
        {"HTTPS://elvarin.fr/", R, R, R, R},
        {"about:blank", R, G, R, R},
        {"", R, R, R, R},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.adresse);
        EXPECT_EQ(tavolin::deciderNavigation(c.adresse, ORIGINE, Demande::Page), c.page);
        EXPECT_EQ(tavolin::deciderNavigation(c.adresse, ORIGINE, Demande::Cadre), c.cadre);
        EXPECT_EQ(tavolin::deciderNavigation(c.adresse, ORIGINE, Demande::NouvelleFenetre), c.fenetre);
        EXPECT_EQ(tavolin::deciderNavigation(c.adresse, ORIGINE, Demande::Depot), c.depot);
    }
}

TEST(Navigation, SansOrigineConnueRienNEstChezSoi) {
    EXPECT_FALSE(tavolin::memeOrigine("http://127.0.0.1:47821/", ""));
    EXPECT_FALSE(tavolin::memeOrigine("mailto:x", ""));
    EXPECT_EQ(tavolin::deciderNavigation("http://127.0.0.1:47821/", "", Demande::Page), Decision::Ouvreur);
}

} // namespace
