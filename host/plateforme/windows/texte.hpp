#pragma once
// UTF-8 (the core's texts) to UTF-16 (the system's) and back.
#include <string>
#include <string_view>

namespace tavolin::plateforme {
std::wstring versUtf16(std::string_view texte);
std::string versUtf8(std::wstring_view texte);
} // namespace tavolin::plateforme
