/*
 * Caps the page server's connections and picks which one gives way at the cap. admettre counts
 * only connections not told to leave, marks the one with the oldest activity as leaving, and makes
 * a newcomer wait once MARGE are leaving. activite refreshes that time, and retirer drops an entry
 * together with its leaving count.
 */
#include "connexions.hpp"

#include <algorithm>

namespace tavolin {

size_t plafondConnexions(unsigned long limiteFichiers) {
    constexpr size_t PLUS = 512;
    constexpr size_t MOINS = 16;
    if (limiteFichiers == 0) return PLUS;
    // For example, a limit of 1024 gives 512, a limit of 20 gives 16, and 100000 is held to 512.
    return std::clamp<size_t>(limiteFichiers / 2, MOINS, PLUS);
}

Connexions::Admission Connexions::admettre(Id id, Instant maintenant) {
    Admission a;
    if (table.size() - partantes >= plafond) {
        if (partantes >= MARGE) {
            a.attendre = true;
            return a;
        }
        auto choisie = table.end();
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (it->second.partante) continue;
            if (choisie == table.end() || it->second.derniere < choisie->second.derniere) choisie = it;
        }
        // No connection is left to mark, so the newcomer is refused without being asked to wait.
        if (choisie == table.end()) return a;
        choisie->second.partante = true;
        ++partantes;
        a.evincee = choisie->first;
    }
    // The evicted entry stays until retirer, so the table can hold up to MARGE more entries than
    // plafond.
    table[id] = Etat{maintenant};
    a.admise = true;
    return a;
}

void Connexions::activite(Id id, Instant maintenant) {
    if (auto it = table.find(id); it != table.end()) it->second.derniere = maintenant;
}

void Connexions::retirer(Id id) {
    auto it = table.find(id);
    if (it == table.end()) return;
    if (it->second.partante) --partantes;
    table.erase(it);
}

} // namespace tavolin
