// The page server on a real loopback socket, read byte for byte.
#include "actifs.hpp"
#include "page.hpp"
#include "rebouclage.hpp"
#include "serveur.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

namespace {

// Every answer carries the date it was made; checked, then taken out so that
// the rest compares byte for byte.
std::string sansDate(const std::string& reponse) {
    // The pattern spans the CRLF before and after the Date line, so one match covers the whole
    // header line; only the fixed-width GMT form with an English day and month name and a
    // four-digit year starting with 2 is accepted.
    static const std::regex date("\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                                 "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 2[0-9]{3} "
                                 "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT\r\n");
    // The date is sought only in the head, up to and including the CRLF ending its last header
    // line (finTete + 2), so a Date-like line inside the page body cannot match; with no blank
    // line, npos + 2 wraps to 1, the head is one character and the failure below is reported.
    const auto finTete = reponse.find("\r\n\r\n");
    std::smatch m;
    const std::string tete = reponse.substr(0, finTete + 2);
    // A missing date is recorded without stopping the test, and the answer comes back whole, so
    // the byte comparison that follows also fails and prints it.
    if (!std::regex_search(tete, m, date)) {
        ADD_FAILURE() << "pas de date : " << tete;
        return reponse;
    }
    // The match is cut out and a single CRLF put back: "no-store\r\nDate: ...\r\nContent-Length"
    // becomes "no-store\r\nContent-Length", which is why every expected answer below is written
    // without a Date line.
    return reponse.substr(0, static_cast<size_t>(m.position(0))) + "\r\n" +
           reponse.substr(static_cast<size_t>(m.position(0) + m.length(0)));
}

// The tests read through this wrapper so that each answer is compared without its Date line; the
// base connection's constructors are taken over as they are.
class Connexion : public rebouclage::Connexion {
public:
    using rebouclage::Connexion::Connexion;
    // tete is passed on unchanged; the tests set it for HEAD requests, whose answers announce a
    // length but carry no body.
    std::optional<std::string> reponse(bool tete = false) {
        auto r = rebouclage::Connexion::reponse(tete);
        // An empty optional, when no answer was read, is returned as it is.
        if (r) *r = sansDate(*r);
        return r;
    }
};

// The page is fetched once; its size gives the Content-Length of every expected page answer.
const std::string PAGE(tavolin::page());

// The comparison is byte for byte, so the header order here must match the server's; connexion is
// inserted after Cache-Control and must end with its own CRLF, as in "Connection: close\r\n".
std::string tetePage(const std::string& connexion = "") {
    return "HTTP/1.1 200 OK\r\nCache-Control: no-store\r\n" + connexion +
           "Content-Length: " + std::to_string(PAGE.size()) +
           "\r\nContent-Security-Policy: frame-src 'self' blob:\r\nContent-Type: text/html; "
           "charset=utf-8\r\n\r\n";
}

std::string reponsePage(const std::string& connexion = "") { return tetePage(connexion) + PAGE; }

std::string reponseSonde(const std::string& connexion = "") {
    return "HTTP/1.1 200 OK\r\n" + connexion + "Content-Length: 0\r\n\r\n";
}

// 19 is the length of the body "404 page not found\n": eighteen characters and the newline.
std::string reponseIntrouvable(const std::string& connexion = "") {
    return "HTTP/1.1 404 Not Found\r\n" + connexion +
           "Content-Length: 19\r\nContent-Type: text/plain; charset=utf-8\r\n"
           "X-Content-Type-Options: nosniff\r\n\r\n404 page not found\n";
}

// Each test gets a fresh free port and a server that is listening and started; ouvrir must succeed
// before demarrer is called.
class ServeurPage : public ::testing::Test {
protected:
    void SetUp() override {
        port = rebouclage::plageLibre(1);
        serveur = std::make_unique<tavolin::Serveur>(tavolin::page());
        ASSERT_TRUE(serveur->ouvrir(port));
        serveur->demarrer();
    }
    int port = 0;
    std::unique_ptr<tavolin::Serveur> serveur;
};

// One request as raw bytes and the answer expected for it, without its Date line; nom labels the
// failure trace.
struct Cas {
    const char* nom;
    std::string requete;
    std::string reponse;
};

TEST_F(ServeurPage, ChaqueRequeteRecoitExactementSaReponse) {
    const std::string fin = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The cases show that the method and the query string do not change the page, that the probe
    // path is matched after percent-decoding but with exact case and no trailing slash, and that
    // every other path is not found.
    const std::vector<Cas> cas = {
        {"page", "GET /" + fin, reponsePage()},
        {"demo, la requete ne compte pas", "GET /?film" + fin, reponsePage()},
        {"autre requete", "GET /?a=1&b=%20x" + fin, reponsePage()},
        {"HEAD sans corps", "HEAD /" + fin, tetePage()},
        {"POST de la page", "POST /" + fin, reponsePage()},
        {"POST avec corps", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nx=1&y", reponsePage()},
        {"PUT", "PUT /" + fin, reponsePage()},
        {"DELETE", "DELETE /" + fin, reponsePage()},
        {"OPTIONS", "OPTIONS /" + fin, reponsePage()},
        {"PATCH", "PATCH /" + fin, reponsePage()},
        {"TRACE", "TRACE /" + fin, reponsePage()},
        {"plage ignoree", "GET / HTTP/1.1\r\nRange: bytes=0-9\r\n\r\n", reponsePage()},
        {"jamais compresse", "GET / HTTP/1.1\r\nAccept-Encoding: gzip, br, deflate\r\n\r\n", reponsePage()},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", reponsePage()},
        {"HTTP/1.0 garde la connexion", "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n",
         reponsePage("Connection: keep-alive\r\n")},
        {"sonde GET", "GET /elvarin-relances" + fin, reponseSonde()},
        {"sonde POST", "POST /elvarin-relances" + fin, reponseSonde()},
        {"sonde HEAD", "HEAD /elvarin-relances" + fin, reponseSonde()},
        {"sonde avec requete", "GET /elvarin-relances?x=1" + fin, reponseSonde()},
        {"sonde encodee", "GET /%65lvarin-relances" + fin, reponseSonde()},
        {"sonde barre finale", "GET /elvarin-relances/" + fin, reponseIntrouvable()},
        {"sonde majuscules", "GET /ELVARIN-RELANCES" + fin, reponseIntrouvable()},
        {"favicon", "GET /favicon.ico" + fin, reponseIntrouvable()},
        {"service worker", "GET /sw.js" + fin, reponseIntrouvable()},
        {"index", "GET /index.html" + fin, reponseIntrouvable()},
        {"double barre", "GET //" + fin, reponseIntrouvable()},
        {"introuvable en POST", "POST /x" + fin, reponseIntrouvable()},
        {"introuvable en HEAD garde son en-tete", "HEAD /x" + fin,
         reponseIntrouvable().substr(0, reponseIntrouvable().find("404 page"))},
    };
    // Each case gets its own connection, so an answer left unread or a closed socket cannot spill
    // into the next case.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Connexion cx(port);
        ASSERT_TRUE(cx.ouverte());
        cx.envoyer(c.requete);
        // A HEAD request is recognised by its first word, so the reader does not wait for a body.
        const bool tete = c.requete.starts_with("HEAD");
        auto r = cx.reponse(tete);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, c.reponse);
    }
}

// Answers come back in request order on one connection; the POST body "abcd" and the chunked body
// "3\r\nabc\r\n0\r\n\r\n" are skipped, not read as requests.
TEST_F(ServeurPage, LaConnexionResteOuverteEntreLesRequetes) {
    Connexion cx(port);
    // Pipelined in one send, with a body between them that must be skipped.
    cx.envoyer("GET /elvarin-relances HTTP/1.1\r\n\r\n"
               "POST /sw.js HTTP/1.1\r\nContent-Length: 4\r\n\r\nabcd"
               "GET / HTTP/1.1\r\n\r\n"
               "POST /elvarin-relances HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
               "HEAD / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(cx.reponse(), reponseSonde());
    EXPECT_EQ(cx.reponse(), reponseIntrouvable());
    EXPECT_EQ(cx.reponse(), reponsePage());
    EXPECT_EQ(cx.reponse(), reponseSonde());
    EXPECT_EQ(cx.reponse(true), tetePage());
    // Asked to close: the answer says so and the connection ends.
    cx.envoyer("GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(cx.reponse(), reponsePage("Connection: close\r\n"));
    // After the close the peer has ended the connection and left nothing unread beyond the last
    // answer.
    EXPECT_TRUE(cx.fermeeParLePair());
    EXPECT_EQ(cx.resteRecu(), "");
}

// The library's defaults would end an idle connection after 5 s and a request
// that takes more than 5 s to arrive; here neither ends.
TEST_F(ServeurPage, AucuneConnexionNExpireAvecLeTemps) {
    // One connection sits idle after a full exchange, the other stops halfway through its request;
    // both wait longer than the 5 s limits.
    Connexion inactive(port);
    inactive.envoyer("GET /elvarin-relances HTTP/1.1\r\n\r\n");
    ASSERT_EQ(inactive.reponse(), reponseSonde());
    Connexion lente(port);
    lente.envoyer("GET / HTTP/1.1\r\n");

    // Six seconds, one more than the library's default limits.
    std::this_thread::sleep_for(std::chrono::seconds(6));

    lente.envoyer("Host: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(lente.reponse(), reponsePage());
    inactive.envoyer("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(inactive.reponse(), reponsePage());
}

TEST_F(ServeurPage, UneRequeteMalFormeeNeFermeQueSaConnexion) {
    Connexion saine(port);
    saine.envoyer("GET /elvarin-relances HTTP/1.1\r\n\r\n");
    ASSERT_EQ(saine.reponse(), reponseSonde());

    // A garbage line, an unknown version, a missing version, a 9000-byte target and a bad chunk
    // size; each is followed by a valid request that must stay unanswered.
    for (std::string mauvaise :
         std::vector<std::string>{"n'importe quoi\r\n\r\n", "GET / HTTP/9.9\r\n\r\n", "GET /\r\n\r\n",
                                  "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n",
                                  "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}) {
        SCOPED_TRACE(mauvaise);
        Connexion cx(port);
        cx.envoyer(mauvaise + "GET / HTTP/1.1\r\n\r\n");
        auto r = cx.reponse();
        ASSERT_TRUE(r.has_value());
        // Only the 4xx class is checked, not the exact code.
        EXPECT_TRUE(r->starts_with("HTTP/1.1 4")) << *r;
        EXPECT_NE(r->find("\r\nConnection: close\r\n"), std::string::npos) << *r;
        // The request queued behind it is not answered: the connection ends.
        EXPECT_TRUE(cx.fermeeParLePair());
        EXPECT_EQ(cx.resteRecu(), "");
    }

    saine.envoyer("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(saine.reponse(), reponsePage());
}

TEST_F(ServeurPage, UnPairQuiCoupeEnPleineReponseNeTouchePasLesAutres) {
    // Each client takes one byte of the page and then resets; the server must keep serving after
    // twenty broken writes.
    for (int i = 0; i < 20; ++i) {
        int s = rebouclage::connecter(port);
        rebouclage::envoyer(s, "GET / HTTP/1.1\r\n\r\n");
        char premier;
        ASSERT_EQ(::recv(s, &premier, 1, 0), 1);
        linger brutal{1, 0}; // reset instead of an orderly close
        ::setsockopt(s, SOL_SOCKET, SO_LINGER, &brutal, sizeof brutal);
        ::close(s);
    }
    Connexion cx(port);
    cx.envoyer("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(cx.reponse(), reponsePage());
}

// Fifty keep-alive connections stay open and idle, each after one answer; a new connection is
// still served while they are held.
TEST_F(ServeurPage, CinquanteConnexionsInactivesNeRetiennentPasUneNouvelle) {
    std::vector<std::unique_ptr<Connexion>> inactives;
    for (int i = 0; i < 50; ++i) {
        inactives.push_back(std::make_unique<Connexion>(port));
        inactives.back()->envoyer("GET /elvarin-relances HTTP/1.1\r\n\r\n");
        ASSERT_EQ(inactives.back()->reponse(), reponseSonde());
    }
    Connexion nouvelle(port);
    nouvelle.envoyer("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(nouvelle.reponse(), reponsePage());
    // The idle ones are still served afterwards.
    inactives.front()->envoyer("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(inactives.front()->reponse(), reponsePage());
}

// Two hundred threads, each with its own connection that asks to close; the date is taken out
// directly because echanger returns the raw answer.
TEST_F(ServeurPage, DeuxCentsRequetesSimultanees) {
    constexpr int N = 200;
    std::vector<std::string> reponses(N);
    std::vector<std::thread> clients;
    for (int i = 0; i < N; ++i)
        clients.emplace_back([&, i] {
            reponses[i] = sansDate(rebouclage::echanger(port, "GET / HTTP/1.1\r\nConnection: close\r\n\r\n"));
        });
    for (auto& c : clients) c.join();
    int justes = 0;
    // The count of exact matches shows how many answers were wrong when the test fails.
    for (const auto& r : reponses) justes += r == reponsePage("Connection: close\r\n");
    EXPECT_EQ(justes, N);
}

// ouvrir already listens, so the connection and its request are queued before demarrer and must be
// answered once the server runs.
TEST(Serveur, LesRequetesArriveesAvantLeDemarrageAttendentDansLaFile) {
    const int port = rebouclage::plageLibre(1);
    tavolin::Serveur serveur(tavolin::page());
    ASSERT_TRUE(serveur.ouvrir(port));
    Connexion tot(port);
    ASSERT_TRUE(tot.ouverte());
    tot.envoyer("GET / HTTP/1.1\r\n\r\n");
    serveur.demarrer();
    EXPECT_EQ(tot.reponse(), reponsePage());
}

// Three holders are tried in turn: a foreign listener, a wildcard socket with every sharing
// option, and a running server; ouvrir fails against each.
TEST(Serveur, UnPortDejaTenuNeSOuvrePas) {
    const int port = rebouclage::plageLibre(1);
    {
        rebouclage::Etranger etranger(port, std::nullopt);
        tavolin::Serveur serveur(tavolin::page());
        EXPECT_FALSE(serveur.ouvrir(port));
    }
    {
        // Nor with every sharing option on the other side, on any address.
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int oui = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
        ::setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &oui, sizeof oui);
        // INADDR_ANY covers every local address, the loopback one the server would take included.
        sockaddr_in tout = rebouclage::adresse(port);
        tout.sin_addr.s_addr = htonl(INADDR_ANY);
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&tout), sizeof tout), 0);
        ASSERT_EQ(::listen(s, 4), 0);
        tavolin::Serveur serveur(tavolin::page());
        EXPECT_FALSE(serveur.ouvrir(port));
        ::close(s);
    }
    tavolin::Serveur premier(tavolin::page());
    ASSERT_TRUE(premier.ouvrir(port));
    premier.demarrer();
    // No address sharing: a second server cannot take the port either.
    tavolin::Serveur second(tavolin::page());
    EXPECT_FALSE(second.ouvrir(port));
    // A plain listener on the same port also fails while the first server holds it.
    EXPECT_EQ(rebouclage::ecouter(port), -1);
}

TEST(Serveur, EcouteSeulementSurLaBoucleLocale) {
    const int port = rebouclage::plageLibre(1);
    tavolin::Serveur serveur(tavolin::page());
    ASSERT_TRUE(serveur.ouvrir(port));
    // Another loopback address on the same port is still free: the server did
    // not take every interface.
    sockaddr_in autre = rebouclage::adresse(port);
    autre.sin_addr.s_addr = htonl(0x7f000002); // 127.0.0.2
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&autre), sizeof autre), 0);
    ::close(s);
}

} // namespace

// The readers embedded beside the page: each at its fixed path, with its type;
// any other spelling of that path is not found.
TEST_F(ServeurPage, LesRessourcesEmbarqueesALeurCheminSeulement) {
    const auto actifs = tavolin::actifs();
    std::vector<std::string> chemins;
    for (const auto& a : actifs) chemins.emplace_back(a.chemin);
    // The list is compared in this exact order.
    EXPECT_EQ(chemins, (std::vector<std::string>{"/lecteurs/pdf.min.mjs", "/lecteurs/pdf.worker.min.mjs",
                                                 "/lecteurs/tableur.min.js"}));
    const std::string fin = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (const auto& a : actifs) {
        SCOPED_TRACE(std::string(a.chemin));
        EXPECT_GT(a.octets.size(), 100000u);
        EXPECT_EQ(a.type, "text/javascript; charset=utf-8");
        // The asset head differs from the page head: no Content-Security-Policy, and a nosniff
        // header.
        const std::string tete = "HTTP/1.1 200 OK\r\nCache-Control: no-store\r\nContent-Length: " +
                                 std::to_string(a.octets.size()) +
                                 "\r\nContent-Type: " + std::string(a.type) +
                                 "\r\nX-Content-Type-Options: nosniff\r\n\r\n";
        const std::vector<Cas> cas = {
            {"GET", "GET " + std::string(a.chemin) + fin, tete + std::string(a.octets)},
            {"avec requete", "GET " + std::string(a.chemin) + "?v=2" + fin, tete + std::string(a.octets)},
            {"HEAD", "HEAD " + std::string(a.chemin) + fin, tete},
            {"barre finale", "GET " + std::string(a.chemin) + "/" + fin, reponseIntrouvable()},
            {"majuscules", "GET /LECTEURS/" + std::string(a.chemin.substr(10)) + fin, reponseIntrouvable()},
            {"detour", "GET /lecteurs/../" + std::string(a.chemin.substr(1)) + fin, reponseIntrouvable()},
        };
        for (const auto& c : cas) {
            SCOPED_TRACE(c.nom);
            Connexion cx(port);
            ASSERT_TRUE(cx.ouverte());
            cx.envoyer(c.requete);
            auto r = cx.reponse(c.requete.starts_with("HEAD"));
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(*r, c.reponse);
        }
    }
    // Near misses: the directory with and without its slash, shortened names, and the real names
    // placed at the root.
    for (const char* autre : {"/lecteurs/", "/lecteurs", "/lecteurs/pdf.mjs", "/pdf.min.mjs",
                              "/lecteurs/tableur.mjs", "/tableur.min.js"}) {
        SCOPED_TRACE(autre);
        Connexion cx(port);
        ASSERT_TRUE(cx.ouverte());
        cx.envoyer("GET " + std::string(autre) + fin);
        EXPECT_EQ(cx.reponse(), reponseIntrouvable());
    }
}
