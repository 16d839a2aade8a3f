#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace tavolin {
// Run in the page when the user asks to close the window: calls the page's
// `window.elvAvantFermeture` (when there is one) and, once the promise it
// returns has settled (or at once), answers through `window.elvPretAFermer`.
extern const std::string_view SCRIPT_FERMETURE;

// Run at the start of every document, before the page's scripts: gives the page
// `window.elvHote`, frozen, with the platform's name (`plateforme`, which the
// footer names) and the data folder's path (`dossier`, which the help shows).
std::string scriptHote(const std::filesystem::path& dossier);

// The window host: shows the page served on `port` in the user's window and
// returns the process's exit status once the window is closed (or after the
// missing-runtime outcome).
int hoteFenetre(int port);
} // namespace tavolin
