#pragma once
// How a command line is written for the Windows process launcher. Plain C++ with
// no system header, so that the Linux tests build and check it too.
#include <string>
#include <string_view>
#include <vector>

namespace tavolin::plateforme {

// One argument as the Windows command-line parser reads it back: left alone
// unless empty or holding a blank, a tab or a double quote; otherwise quoted,
// with the backslashes before a quote (or before the closing quote) doubled and
// each inner quote escaped.
std::string argumentWindows(std::string_view argument);

// The program and its arguments, each as above, joined by single blanks.
std::string ligneCommandeWindows(std::string_view programme, const std::vector<std::string>& arguments);

} // namespace tavolin::plateforme
