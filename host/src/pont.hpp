#pragma once
// The page bridge, host side: binding table, call decoding, reply forming and the
// reply queue. Portable; the window shell only carries the messages.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavolin {

// Whether `texte` is well-formed UTF-8: what a JSON string may hold and a
// platform's string conversion takes as it is.
bool utf8Valide(std::string_view texte);

class Pont {
public:
    // A bound host function of one text parameter and no result.
    using FonctionTexte = std::function<void(const std::string&)>;
    // A bound host function that takes its arguments as decoded JSON (an array of
    // exactly `parametres` values) and gives one JSON value, null for nothing. An
    // exception it throws becomes the rejection, with its text.
    using FonctionJson = std::function<nlohmann::json(const nlohmann::json& arguments)>;

    void lier(const std::string& nom, FonctionTexte fonction);
    void lier(const std::string& nom, std::size_t parametres, FonctionJson fonction);

    // A reply: a script to run in the page, or, for a long text result (a whole
    // record), a message for the page's `window.external.recevoir`, which the
    // window hands over as a string value: compiling megabytes of a string
    // literal costs the engine far more than copying them.
    struct Reponse {
        enum class Genre { Script, Texte };
        Genre genre = Genre::Script;
        std::string contenu; // the script, or the call's id, a line break and the text
    };

    // Handles one web message: decodes it, calls the bound function synchronously
    // and returns the reply to give later, or nothing when the message is not a
    // bridge call (it is dropped and its promise never settles).
    std::optional<Reponse> traiter(std::string_view message);

    // Reply queue: filled from any thread, emptied by the main loop in order.
    void enfiler(std::function<void()> tache);
    std::vector<std::function<void()>> prendre();

    // The bridge stub for a bound name (second document-created script).
    static std::string stub(const std::string& nom);

private:
    std::mutex verrou; // guards both the table and the queue
    struct Liaison {
        std::size_t parametres;
        FonctionJson fonction;
    };
    std::unordered_map<std::string, Liaison> table;
    std::vector<std::function<void()>> file;
};

// The link-interception script (third document-created script).
extern const std::string_view SCRIPT_INTERCEPTION;

} // namespace tavolin
