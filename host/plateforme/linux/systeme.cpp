// Linux system services: the protocol-handler hand-over (xdg-open) and message
// boxes (GTK dialogs, or standard error without a display).
#include "plateforme.hpp"
#include "programme.hpp"
#include "sockets.hpp"

#include <gtk/gtk.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavolin::plateforme {

void preparerFil() {}

void reglerEcoute(std::intptr_t socket) {
    // On Linux this only lets the port be bound over connections still in
    // TIME_WAIT (the tool closing and starting again within a minute would
    // otherwise move to the next port, an origin with none of the user's data).
    // A port with a listening socket still refuses the bind, as on Windows
    // without any option.
    int oui = 1;
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
}

void reglerConnexion(std::intptr_t socket, std::chrono::milliseconds delaiEcriture) {
    const int s = static_cast<int>(socket);
    timeval delai{};
    delai.tv_sec = static_cast<time_t>(delaiEcriture.count() / 1000);
    delai.tv_usec = static_cast<suseconds_t>(delaiEcriture.count() % 1000 * 1000);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &delai, sizeof delai);
    // The head and the page go out in two writes: without this, the page's
    // last segment waits for the peer's delayed acknowledgement.
    int oui = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
}

int attendreSockets(::pollfd* ensemble, std::size_t nombre) { return ::poll(ensemble, nombre, -1); }

// The helper's full path from PATH. Empty and relative entries (the current
// directory) are skipped: the program is never taken from where the user happens
// to be.
std::string chercherProgramme(std::string_view nom) {
    const char* chemin = std::getenv("PATH");
    std::string_view reste = chemin ? chemin : "/usr/local/bin:/usr/bin:/bin";
    while (!reste.empty()) {
        const auto fin = reste.find(':');
        const auto dossier = reste.substr(0, fin);
        reste = fin == std::string_view::npos ? std::string_view{} : reste.substr(fin + 1);
        if (dossier.empty() || dossier.front() != '/') continue;
        std::string candidat = std::string(dossier) + "/" + std::string(nom);
        if (::access(candidat.c_str(), X_OK) == 0) return candidat;
    }
    return {};
}

void lancerGestionnaire(const std::string& adresse) {
    const std::string programme = chercherProgramme("xdg-open");
    if (programme.empty()) return;
    char* const arguments[] = {const_cast<char*>("xdg-open"), const_cast<char*>(adresse.c_str()), nullptr};

    // Spawned without copying the process (a fork of the window's process took
    // 20 to 30 ms of its main thread, before the validation's frame): only the
    // standard streams, so that no listening socket or connection of the tool
    // outlives it inside the handler's processes; no blocked signal; a session
    // of its own.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributs;
    if (::posix_spawn_file_actions_init(&actions) != 0) return;
    if (::posix_spawnattr_init(&attributs) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return;
    }
    sigset_t aucun;
    ::sigemptyset(&aucun);
    pid_t pid = -1;
    const bool pret =
        ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
        ::posix_spawnattr_setsigmask(&attributs, &aucun) == 0 &&
        ::posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID) == 0;
    const bool lance =
        pret && ::posix_spawn(&pid, programme.c_str(), &actions, &attributs, arguments, environ) == 0;
    ::posix_spawnattr_destroy(&attributs);
    ::posix_spawn_file_actions_destroy(&actions);
    if (!lance) return;
    // Waited for aside, so that it leaves no zombie and no SIGCHLD policy of
    // the process changes; the handler may run as long as it likes.
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }).detach();
}

void message(const std::string& titre, const std::string& texte) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s\n%s\n", titre.c_str(), texte.c_str());
        std::fflush(stderr);
        return;
    }
    GtkWidget* boite = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                              "%s", texte.c_str());
    gtk_window_set_title(GTK_WINDOW(boite), titre.c_str());
    gtk_window_set_position(GTK_WINDOW(boite), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(boite));
    gtk_widget_destroy(boite);
    // Lets the box disappear before the caller goes on (or the process ends).
    while (gtk_events_pending()) gtk_main_iteration();
}

} // namespace tavolin::plateforme

namespace tavolin::plateforme {

unsigned long leverLimiteFichiers() {
    rlimit limite{};
    if (::getrlimit(RLIMIT_NOFILE, &limite) != 0) return 0;
    if (limite.rlim_cur < limite.rlim_max) {
        rlimit levee = limite;
        levee.rlim_cur = limite.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &levee) == 0) limite = levee;
    }
    return limite.rlim_cur == RLIM_INFINITY ? 0 : static_cast<unsigned long>(limite.rlim_cur);
}

void rendreMemoire() { malloc_trim(0); }

const char* nomPlateforme() { return "Linux"; }

std::string texteSansMoteur() {
    return "Le moteur d'affichage WebKitGTK (paquet libwebkit2gtk-4.1-0) ne d\u00E9marre pas sur cet "
           "ordinateur.\n\nVous pouvez utiliser l'outil en ligne : ";
}

} // namespace tavolin::plateforme
