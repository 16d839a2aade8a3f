#pragma once
// Part of the platform interface (see plateforme.hpp), apart so that only the
// page server sees it: waiting on many sockets at once.
#include <cstddef>

struct pollfd; // the system's own (WSAPOLLFD on Windows)

namespace tavolin::plateforme {

// Waits, without a time limit, until one of the sockets is ready as asked;
// the system's poll. Below 0 on failure.
int attendreSockets(::pollfd* ensemble, std::size_t nombre);

} // namespace tavolin::plateforme
