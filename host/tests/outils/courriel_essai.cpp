// The e-mail with an attachment as a program, for the Windows build under Wine:
// hands the address, subject, text and file given to the mail program through
// Simple MAPI and prints "joint" when it was asked, "refus" when it could not be.
#include "plateforme.hpp"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const bool joint =
        tavolin::plateforme::envoyerCourriel(argv[1], argv[2], argv[3], std::filesystem::u8path(argv[4]));
    std::cout << (joint ? "joint" : "refus") << std::endl;
    return 0;
}
