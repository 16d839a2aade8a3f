/* The page server's floor: the least a server must do to answer GET / with the
   page. Reads the page once, listens on 127.0.0.1:PORT and answers each GET /
   with the host's status line and headers, the page after them in one write;
   one thread per connection, kept alive as long as the peer wants, as the host
   does. Anything else closes the connection. Usage: plancher-serveur PAGE PORT */
#define _GNU_SOURCE /* memmem */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

static char* page;
static size_t taillePage;
static char tete[256];
static size_t tailleTete;

/* Sends both parts whole, whatever the socket takes at each call. */
static int envoyer(int s) {
    struct iovec parts[2] = {{tete, tailleTete}, {page, taillePage}};
    struct iovec* p = parts;
    int reste = 2;
    while (reste > 0) {
        ssize_t n = writev(s, p, reste);
        if (n <= 0) return -1;
        while (reste > 0 && (size_t)n >= p->iov_len) {
            n -= (ssize_t)p->iov_len;
            ++p;
            --reste;
        }
        if (reste > 0) {
            p->iov_base = (char*)p->iov_base + n;
            p->iov_len -= (size_t)n;
        }
    }
    return 0;
}

static void* connexion(void* arg) {
    int s = (int)(intptr_t)arg;
    char tampon[8192];
    size_t lu = 0;
    for (;;) {
        ssize_t n = read(s, tampon + lu, sizeof tampon - lu);
        if (n <= 0) break;
        lu += (size_t)n;
        /* Every whole request head in the buffer gets its answer. */
        char* debut = tampon;
        char* fin;
        while ((fin = memmem(debut, lu - (size_t)(debut - tampon), "\r\n\r\n", 4))) {
            if (fin - debut < 6 || memcmp(debut, "GET / ", 6) != 0 || envoyer(s) != 0) goto fermer;
            debut = fin + 4;
        }
        lu -= (size_t)(debut - tampon);
        memmove(tampon, debut, lu);
        if (lu == sizeof tampon) break; /* a head larger than any GET / */
    }
fermer:
    close(s);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    FILE* f = fopen(argv[1], "rb");
    if (!f || fseek(f, 0, SEEK_END) != 0) return 2;
    long taille = ftell(f);
    rewind(f);
    page = malloc(taille > 0 ? (size_t)taille : 1);
    if (taille < 0 || !page || fread(page, 1, (size_t)taille, f) != (size_t)taille) return 2;
    fclose(f);
    taillePage = (size_t)taille;
    tailleTete = (size_t)snprintf(tete, sizeof tete,
                                  "HTTP/1.1 200 OK\r\nCache-Control: no-store\r\nContent-Length: %zu\r\n"
                                  "Content-Type: text/html; charset=utf-8\r\n\r\n",
                                  taillePage);

    /* A peer that leaves mid-answer must end its connection, not the server. */
    signal(SIGPIPE, SIG_IGN);
    int ecoute = socket(AF_INET, SOCK_STREAM, 0);
    int oui = 1;
    setsockopt(ecoute, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    struct sockaddr_in adresse = {.sin_family = AF_INET,
                                  .sin_port = htons((uint16_t)atoi(argv[2])),
                                  .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    if (ecoute < 0 || bind(ecoute, (struct sockaddr*)&adresse, sizeof adresse) != 0 ||
        listen(ecoute, 64) != 0)
        return 1;
    for (;;) {
        int s = accept(ecoute, NULL, NULL);
        if (s < 0) continue;
        /* As the host: without it, the page's last segment can wait for the
           peer's delayed acknowledgement. */
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
        pthread_t fil;
        if (pthread_create(&fil, NULL, connexion, (void*)(intptr_t)s) != 0)
            close(s);
        else
            pthread_detach(fil);
    }
}
