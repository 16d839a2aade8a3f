#pragma once
// Where the window may go. The window is the tool: it shows the page of its own
// origin and nothing else; every other address either leaves through the link
// opener, as a click on an outside link does, or goes nowhere. Both platforms ask
// this, for every request of their web view.
#include "plateforme.hpp"

#include <string>
#include <string_view>

namespace tavolin {

// What the web view is about to do: the platform interface says it.
using plateforme::Demande;

enum class Decision {
    Garder,  // the web view goes ahead
    Ouvreur, // cancelled, and the address is handed to `ouvrir`
    Refuser, // cancelled, nothing else happens
};

// The origin of an address, "scheme://host[:port]", lower case, default port
// left out; the inner address's for "blob:". Empty when the address has none
// that can be compared (mailto:, data:, about:, file:, user info, garbage).
std::string origineDe(std::string_view adresse);

// True when `adresse` belongs to `origine` (as given by origineDe).
bool memeOrigine(std::string_view adresse, std::string_view origine);

Decision deciderNavigation(std::string_view adresse, std::string_view origine, Demande demande);

} // namespace tavolin
