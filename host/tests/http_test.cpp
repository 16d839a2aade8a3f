// The request reader's limits and framing, fed from memory.
#include "http.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace tavolin::http;

// A source that hands out `texte` in pieces of at most `morceau` bytes.
struct Flux {
    std::string texte;
    // By default each read hands out seven bytes, so lines and headers arrive split across several
    // reads.
    size_t morceau = 7;
    size_t lu = 0;
    std::string ecrit;
    // A read copies at most the least of n, morceau and what is left, and gives 0 once the text is
    // used up, which the reader ends on. A write collects what the reader sends back, such as a
    // 100 Continue.
    Lecteur lecteur{[this](char* t, size_t n) -> long {
                        n = std::min({n, morceau, texte.size() - lu});
                        std::memcpy(t, texte.data() + lu, n);
                        lu += n;
                        return static_cast<long>(n);
                    },
                    [this](std::string_view o) {
                        ecrit += o;
                        return true;
                    }};
    explicit Flux(std::string t) : texte(std::move(t)) {}
};

TEST(Http, LesLimitesDUneRequete) {
    struct Cas {
        const char* nom;
        std::string requete;
        int statut; // 0: read whole
    };
    // This target sits at the limit. The next case, with LIGNE_MAX letters in the target, is past
    // it and gets 414.
    const std::string ligne = "GET /" + std::string(LIGNE_MAX - 15, 'a') + " HTTP/1.1"; // exactly the limit
    std::string entetes;
    for (size_t i = 0; i < LIGNES_MAX; ++i) entetes += "X-" + std::to_string(i) + ": v\r\n";
    // The chunk size 100001 is hexadecimal for 1048577, one over the 1048576 that the case just
    // above it accepts. So the chunked body is refused on its size line alone, before any data.
    const std::vector<Cas> cas = {
        {"ligne au plus juste", ligne + "\r\n\r\n", 0},
        {"ligne trop longue", "GET /" + std::string(LIGNE_MAX, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"cent en-tetes", "GET / HTTP/1.1\r\n" + entetes + "\r\n", 0},
        {"cent un en-tetes", "GET / HTTP/1.1\r\n" + entetes + "X: v\r\n\r\n", 431},
        {"en-tetes trop gros", "GET / HTTP/1.1\r\nX: " + std::string(ENTETES_MAX, 'v') + "\r\n\r\n", 431},
        {"corps au plus juste",
         "POST / HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n" + std::string(CORPS_MAX, 'c'), 0},
        {"corps trop gros", "POST / HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", 413},
        {"corps en morceaux trop gros", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n100001\r\n",
         413},
        {"longueur negative", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"longueur vide", "POST / HTTP/1.1\r\nContent-Length: \r\n\r\nabc", 400},
        {"longueur illisible", "POST / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n", 400},
        {"longueur enorme", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
        {"deux longueurs", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"longueur et morceaux", "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         400},
        {"codage inconnu", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 400},
        {"ligne pliee", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400},
        {"blanc avant deux-points", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"version inconnue", "GET / HTTP/2.0\r\n\r\n", 400},
        {"HTTP/0.9", "GET /\r\n\r\n", 400},
        {"methode invalide", "G(T / HTTP/1.1\r\n\r\n", 400},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Flux f(c.requete);
        // Large pieces here, since the limits are under test and not the splitting.
        f.morceau = 4096;
        Requete r;
        const auto issue = f.lecteur.lire(r);
        if (c.statut == 0) {
            EXPECT_EQ(issue, Issue::Prete);
            // A whole read takes in every byte of the request, body included.
            EXPECT_EQ(f.lu, f.texte.size());
        } else {
            EXPECT_EQ(issue, Issue::Erreur);
            EXPECT_EQ(f.lecteur.statut(), c.statut);
            // Nothing past the limit was taken in to find out.
            EXPECT_LE(f.lu, c.requete.find("\r\n\r\n") + ENTETES_MAX + 16 * 1024);
        }
    }
}

TEST(Http, RequetesEnfileesEtConnexion) {
    Flux f("\r\nBREW /elvarin-relances?x HTTP/1.1\r\n\r\n"
           "POST /a%20b HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n0\r\nT: 1\r\n\r\n"
           "HEAD http://127.0.0.1:47821/?film HTTP/1.1\nConnection: keep-alive, Close\n\n"
           "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n"
           "GET / HTTP/1.0\r\n\r\n"
           "PUT / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nok");
    Requete r;
    // The bare line end before the request is skipped, and an unknown but well-formed method is
    // taken as it is. The query is cut from the path, and HTTP/1.1 keeps the connection by
    // default.
    ASSERT_EQ(f.lecteur.lire(r), Issue::Prete);
    EXPECT_EQ(r.methode, "BREW");
    EXPECT_EQ(r.chemin, "/elvarin-relances");
    EXPECT_TRUE(r.garder);
    // The chunk extension and the trailer are read past, and escapes in the target are decoded.
    ASSERT_EQ(f.lecteur.lire(r), Issue::Prete);
    EXPECT_EQ(r.chemin, "/a b");
    // The absolute form and bare LF line ends are accepted. A close token anywhere in Connection,
    // in any case, ends the connection.
    ASSERT_EQ(f.lecteur.lire(r), Issue::Prete);
    EXPECT_TRUE(r.tete);
    EXPECT_EQ(r.chemin, "/");
    EXPECT_FALSE(r.garder);
    ASSERT_EQ(f.lecteur.lire(r), Issue::Prete);
    EXPECT_TRUE(r.http10);
    EXPECT_TRUE(r.garder);
    // HTTP/1.0 with no Connection header is not kept.
    ASSERT_EQ(f.lecteur.lire(r), Issue::Prete);
    EXPECT_FALSE(r.garder);
    // Nothing is written back until a request asks for it with Expect: 100-continue.
    EXPECT_EQ(f.ecrit, "");
    ASSERT_EQ(f.lecteur.lire(r), Issue::Prete);
    EXPECT_EQ(f.ecrit, "HTTP/1.1 100 Continue\r\n\r\n");
    // With the text used up, the reader reports Finie rather than an error.
    EXPECT_EQ(f.lecteur.lire(r), Issue::Finie);
}

TEST(Http, CheminDeLaCible) {
    // Bad escapes are left as they are. An http or https target of any host comes down to its
    // path, or to "/" when it has none. Any other form gives an empty path.
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"/", "/"},
        {"/?film", "/"},
        {"/%65lvarin-relances", "/elvarin-relances"},
        {"/%zz", "/%zz"},
        {"/a%2", "/a%2"},
        {"http://127.0.0.1:47821/elvarin-relances?x", "/elvarin-relances"},
        {"HTTP://127.0.0.1:47821", "/"},
        {"http://127.0.0.1:47821?film", "/"},
        {"https://ailleurs/x", "/x"},
        {"*", ""},
        {"ftp://x/", ""},
        {"elvarin-relances", ""},
    };
    for (const auto& [cible, chemin] : cas) EXPECT_EQ(cheminDeLaCible(cible), chemin) << cible;
}

TEST(Http, DateEtTeteDeReponse) {
    using namespace std::chrono;
    // The second case drops the 900 ms instead of rounding up, and the third falls on a leap day.
    EXPECT_EQ(dateHttp(system_clock::time_point{}), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(dateHttp(sys_days{2026y / December / 15} + 6h + 42min + 32s + 900ms),
              "Tue, 15 Dec 2026 06:42:32 GMT");
    EXPECT_EQ(dateHttp(sys_days{2024y / February / 29} + 23h + 59min + 59s), "Thu, 29 Feb 2024 23:59:59 GMT");
    // Headers come out sorted by name, with Content-Length placed among them, after the status
    // line and its reason phrase.
    EXPECT_EQ(teteReponse(404, {{"Content-Type", "t"}, {"X-Content-Type-Options", "nosniff"}}, 19, "D"),
              "HTTP/1.1 404 Not Found\r\nContent-Length: 19\r\nContent-Type: t\r\nDate: D\r\n"
              "X-Content-Type-Options: nosniff\r\n\r\n");
    EXPECT_EQ(teteReponse(413, {{"Connection", "close"}}, 0, "D"),
              "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\nDate: D\r\n\r\n");
}

} // namespace
