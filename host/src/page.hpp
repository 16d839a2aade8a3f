#pragma once
#include <string_view>

namespace tavolin {
// The page document, built and embedded at compile time; never changes.
std::string_view page();
} // namespace tavolin
