/*
 * Checks the background worker. Tasks handed to confier run one at a time, in the order given, on
 * one thread that is not the caller's. Destroying the worker still runs every task left in its
 * queue.
 */
#include "fil_de_fond.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace tavolin;

TEST(FilDeFond, runsTasksInOrderAwayFromTheCaller) {
    std::mutex verrou;
    std::vector<int> faites;
    std::vector<std::thread::id> fils;
    std::promise<void> derniere;
    {
        FilDeFond fil;
        for (int i = 0; i < 200; i++) {
            fil.confier([&, i] {
                std::lock_guard<std::mutex> garde(verrou);
                faites.push_back(i);
                fils.push_back(std::this_thread::get_id());
                if (i == 199) derniere.set_value();
            });
        }
        // Waiting for the last task inside the scope means the order check does not rest on the
        // destructor's draining.
        ASSERT_EQ(derniere.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    ASSERT_EQ(faites.size(), 200u);
    for (int i = 0; i < 200; i++) EXPECT_EQ(faites[i], i);
    for (const auto& f : fils) {
        EXPECT_NE(f, std::this_thread::get_id());
        EXPECT_EQ(f, fils.front());
    }
}

// A write still queued when the window goes is done, not dropped.
TEST(FilDeFond, endingRunsWhatIsStillQueued) {
    int faites = 0;
    {
        FilDeFond fil;
        // The slow first task keeps the five counters queued when the destructor starts, so they
        // count only if it drains the queue.
        fil.confier([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
        for (int i = 0; i < 5; i++) fil.confier([&] { faites++; });
    }
    EXPECT_EQ(faites, 5);
}
