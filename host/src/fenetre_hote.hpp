#pragma once

namespace tavolin {
// The window host: shows the page served on `port` in the user's window and
// returns the process's exit status once the window is closed (or after the
// missing-runtime outcome).
int hoteFenetre(int port);
} // namespace tavolin
