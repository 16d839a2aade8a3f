/*
 * Runs given tasks one at a time on its own thread: confier appends under the mutex and wakes
 * tourner, which takes the front task and runs it outside the lock.
 */
#include "fil_de_fond.hpp"

#include <utility>

namespace tavolin {

FilDeFond::FilDeFond() : fil([this] { tourner(); }) {}

FilDeFond::~FilDeFond() {
    {
        std::lock_guard<std::mutex> garde(verrou);
        fin = true;
    }
    signal.notify_one();
    // join returns only once tourner has emptied the queue, so every task given before destruction
    // still runs.
    fil.join();
}

void FilDeFond::confier(std::function<void()> tache) {
    {
        std::lock_guard<std::mutex> garde(verrou);
        taches.push_back(std::move(tache));
    }
    signal.notify_one();
}

void FilDeFond::tourner() {
    for (;;) {
        std::function<void()> tache;
        {
            std::unique_lock<std::mutex> garde(verrou);
            signal.wait(garde, [this] { return fin || !taches.empty(); });
            if (taches.empty()) return; // only once asked to end
            tache = std::move(taches.front());
            taches.pop_front();
        }
        tache();
    }
}

} // namespace tavolin
