#pragma once
#include <string_view>

namespace tavolin {
// Run in the page when the user asks to close the window: calls the page's
// `window.elvAvantFermeture` (when there is one) and, once the promise it
// returns has settled (or at once), answers through `window.elvPretAFermer`.
extern const std::string_view SCRIPT_FERMETURE;

// The window host: shows the page served on `port` in the user's window and
// returns the process's exit status once the window is closed (or after the
// missing-runtime outcome).
int hoteFenetre(int port);
} // namespace tavolin
