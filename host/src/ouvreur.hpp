#pragma once
// The link opener: which addresses may leave the tool.
#include <array>
#include <string>
#include <string_view>

namespace tavolin {

// Compared byte for byte, case-sensitively, in this order; nothing after the
// prefix is looked at.
inline constexpr std::array<std::string_view, 5> PREFIXES_OUVERTS = {"mailto:", "sms:", "https://", "http://",
                                                                     "tel:"};

bool adresseAcceptee(std::string_view adresse);

// Hands an accepted address to the system's handler for its scheme; drops any
// other silently. Never waits and reports nothing.
void ouvrir(const std::string& adresse);

} // namespace tavolin
