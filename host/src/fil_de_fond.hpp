#pragma once
// One thread that runs tasks in the order they were given, away from the
// window's loop: the bridge's calls that parse or write a whole record would
// otherwise hold back the window's input and painting. Destroying it runs
// what is still queued first, so that no write asked for is dropped.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tavolin {

class FilDeFond {
public:
    FilDeFond();
    ~FilDeFond();
    FilDeFond(const FilDeFond&) = delete;
    FilDeFond& operator=(const FilDeFond&) = delete;

    void confier(std::function<void()> tache);

private:
    void tourner();

    std::mutex verrou;
    std::condition_variable signal;
    std::deque<std::function<void()>> taches;
    bool fin = false;
    std::thread fil;
};

} // namespace tavolin
