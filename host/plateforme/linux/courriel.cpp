// Linux: the e-mail with its attachment goes to xdg-email (xdg-utils), which
// hands it to the user's mail program.
#include "plateforme.hpp"
#include "programme.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavolin::plateforme {

namespace {

// A mail program that cannot be asked makes xdg-email fail within this time;
// one that starts keeps it running (until the program closes, for some).
constexpr auto DELAI_REFUS = std::chrono::seconds(4);

} // namespace

bool envoyerCourriel(const std::string& adresse, const std::string& sujet, const std::string& texte,
                     const std::filesystem::path& piece) {
    const std::string programme = chercherProgramme("xdg-email");
    if (programme.empty()) return false;
    const std::string fichier = piece.string();
    std::vector<std::string> mots = {"xdg-email", "--utf8",   "--subject", sujet,  "--body",
                                     texte,       "--attach", fichier,     adresse};
    std::vector<char*> arguments;
    for (auto& m : mots) arguments.push_back(m.data());
    arguments.push_back(nullptr);

    const pid_t enfant = ::fork();
    if (enfant < 0) return false;
    if (enfant == 0) {
        ::close_range(3, ~0U, 0);
        sigset_t tous;
        ::sigemptyset(&tous);
        ::sigprocmask(SIG_SETMASK, &tous, nullptr);
        ::setsid();
        ::execv(programme.c_str(), arguments.data());
        ::_exit(127);
    }
    const auto limite = std::chrono::steady_clock::now() + DELAI_REFUS;
    while (std::chrono::steady_clock::now() < limite) {
        int statut = 0;
        const pid_t fini = ::waitpid(enfant, &statut, WNOHANG);
        if (fini == enfant) return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
        if (fini < 0 && errno != EINTR) return true; // someone else reaped it: nothing to say
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running: the mail program is open. Its end is waited for elsewhere,
    // so that it leaves no zombie.
    std::thread([enfant] {
        while (::waitpid(enfant, nullptr, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

} // namespace tavolin::plateforme
