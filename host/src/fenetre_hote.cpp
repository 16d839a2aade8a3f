// Provisional: keeps the process (and so the page server) alive until the
// window host lands.
#include "fenetre_hote.hpp"
#include <chrono>
#include <thread>

namespace tavolin {
int hoteFenetre(int) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
}
