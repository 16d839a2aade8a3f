#pragma once
// The link opener: which addresses may leave the tool, and how a command line
// is written for the Windows process launcher.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

// Compared byte for byte, case-sensitively, in this order; nothing after the
// prefix is looked at.
inline constexpr std::array<std::string_view, 5> PREFIXES_OUVERTS = {"mailto:", "sms:", "https://", "http://",
                                                                     "tel:"};

bool adresseAcceptee(std::string_view adresse);

// One argument as the Windows command-line parser reads it back: left alone
// unless empty or holding a blank, a tab or a double quote; otherwise quoted,
// with the backslashes before a quote (or before the closing quote) doubled and
// each inner quote escaped.
std::string argumentWindows(std::string_view argument);

// The program and its arguments, each as above, joined by single blanks.
std::string ligneCommandeWindows(std::string_view programme, const std::vector<std::string>& arguments);

// Hands an accepted address to the system's handler for its scheme; drops any
// other silently. Never waits and reports nothing.
void ouvrir(const std::string& adresse);

} // namespace tavolin
