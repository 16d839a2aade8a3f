/*
 * Finds the asset whose path matches exactly by scanning the table in order; null when none does.
 */
#include "actifs.hpp"

namespace tavolin {

const Actif* actifPour(std::string_view chemin) {
    for (const Actif& a : actifs())
        if (a.chemin == chemin) return &a;
    return nullptr;
}

} // namespace tavolin
