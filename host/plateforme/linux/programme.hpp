#pragma once
#include <string>
#include <string_view>

namespace tavolin::plateforme {
// A helper program's full path from PATH; empty when there is none. Empty and
// relative entries (the current directory) are skipped.
std::string chercherProgramme(std::string_view nom);
} // namespace tavolin::plateforme
