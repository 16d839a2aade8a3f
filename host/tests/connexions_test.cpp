// The server's cap on connections and which one gives way.
#include "connexions.hpp"

#include <gtest/gtest.h>

namespace {

using tavolin::Connexions;
using namespace std::chrono_literals;

TEST(Connexions, LePlafondResteLoinDeLaLimiteDeFichiers) {
    EXPECT_EQ(tavolin::plafondConnexions(1024), 512u);
    EXPECT_EQ(tavolin::plafondConnexions(256), 128u);
    EXPECT_EQ(tavolin::plafondConnexions(20), 16u);
    EXPECT_EQ(tavolin::plafondConnexions(1048576), 512u);
    EXPECT_EQ(tavolin::plafondConnexions(0), 512u);
}

TEST(Connexions, AuPlafondLaPlusLongtempsInactiveCedeSaPlace) {
    const Connexions::Instant t0{};
    Connexions c(3);
    EXPECT_TRUE(c.admettre(1, t0).admise);
    EXPECT_TRUE(c.admettre(2, t0 + 1s).admise);
    EXPECT_TRUE(c.admettre(3, t0 + 2s).admise);
    // 1 and 2 have just moved bytes: 3 gives way.
    c.activite(1, t0 + 3s);
    c.activite(2, t0 + 3s);
    auto a = c.admettre(4, t0 + 4s);
    EXPECT_TRUE(a.admise);
    EXPECT_EQ(a.evincee, 3);
    // Leaving, not gone yet: it is not chosen twice, and does not count.
    a = c.admettre(5, t0 + 5s);
    EXPECT_EQ(a.evincee, 1);
    c.retirer(3);
    c.retirer(1);
    EXPECT_EQ(c.nombre(), 3u);
}

TEST(Connexions, LesPartantesNeDepassentPasLaMarge) {
    const Connexions::Instant t0{};
    Connexions c(1);
    c.admettre(0, t0);
    for (Connexions::Id i = 1; i <= static_cast<Connexions::Id>(Connexions::MARGE); ++i)
        EXPECT_EQ(c.admettre(i, t0 + std::chrono::seconds(i)).evincee, i - 1);
    // As many leaving as the margin allows, none gone: the next one waits.
    const auto a = c.admettre(1000, t0 + 1h);
    EXPECT_FALSE(a.admise);
    EXPECT_TRUE(a.attendre);
    EXPECT_FALSE(a.evincee);
    c.retirer(0);
    EXPECT_TRUE(c.admettre(1000, t0 + 1h).admise);
}

} // namespace
