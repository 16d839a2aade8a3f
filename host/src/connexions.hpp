#pragma once
// How many connections the page server keeps, and which one gives way when
// that many are open: whatever a local program opens, the page, the probe and a
// second start's probe still get in.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tavolin {

// Well under the open-file limit (the web view's own files share it), and never
// so many threads that the machine suffers. 0: no known limit.
size_t plafondConnexions(unsigned long limiteFichiers);

class Connexions {
public:
    using Instant = std::chrono::steady_clock::time_point;
    using Id = std::intptr_t;

    explicit Connexions(size_t plafond) : plafond(plafond) {}

    struct Admission {
        bool admise = false;
        std::optional<Id> evincee; // to close now, to make room
        bool attendre = false;     // not refused: ask again once one has gone
    };
    // A new connection. At the cap, the one that has moved nothing for the
    // longest (not already leaving) gives way: idle between requests, or stuck
    // writing an answer that its peer does not read. Connections leaving but
    // not yet gone count, up to a margin past which the newcomer waits for them.
    Admission admettre(Id id, Instant maintenant);

    // Bytes came, or part of an answer went out: the connection is not idle.
    void activite(Id id, Instant maintenant);
    void retirer(Id id);

    size_t nombre() const { return table.size(); }
    std::vector<Id> toutes() const {
        std::vector<Id> ids;
        for (const auto& [id, etat] : table) ids.push_back(id);
        return ids;
    }
    bool presente(Id id) const { return table.count(id) != 0; }
    // Told to leave: its thread closes it instead of keeping it.
    bool partante(Id id) const {
        auto it = table.find(id);
        return it != table.end() && it->second.partante;
    }

    // Extra room for connections told to leave that have not closed yet.
    static constexpr size_t MARGE = 32;

private:
    struct Etat {
        Instant derniere;
        bool partante = false;
    };
    size_t plafond;
    size_t partantes = 0;
    std::map<Id, Etat> table;
};

} // namespace tavolin
