/* Times a gesture in a window the way its user sees it: the pointer is put on
   (X, Y), then each round waits until a region of the window's picture has
   been still for CALM_MS, sends a click or the key "x" through XTest, and
   waits until the region's picture changes. Prints, for each round, the
   milliseconds from the input to the first changed picture. "survol" moves
   the pointer onto (X, Y) from the window's corner instead: no script of the
   page runs, only the engine restyles and paints, which is the engine's own
   time from an input to the screen. Ends with status 3 when a region never
   settles or never changes within thirty seconds (a large record on a
   loaded machine takes seconds, which is a figure, not a miss).
   The picture is read again only when the X server reports drawing in the
   window (XDamage): reading it in a loop would take a processor from the
   program being timed.
   Usage: geste WINDOW X Y RX RY RW RH ROUNDS CALM_MS clic|touche|survol */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double maintenant_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static Display* d;
static Window w;
static Damage degat;
static int evenementDegat;
static int rx, ry, rw, rh;

/* FNV-1a over the region's pixels, 0 when it cannot be read. */
static uint64_t empreinte(void) {
    XImage* image = XGetImage(d, w, rx, ry, (unsigned)rw, (unsigned)rh, AllPlanes, ZPixmap);
    if (!image) return 0;
    uint64_t h = 1469598103934665603ULL;
    for (int y = 0; y < image->height; y++) {
        const unsigned char* ligne = (const unsigned char*)image->data + (size_t)y * image->bytes_per_line;
        for (int i = 0; i < image->bytes_per_line; i++) h = (h ^ ligne[i]) * 1099511628211ULL;
    }
    XDestroyImage(image);
    return h;
}

/* Waits up to `ms` for drawing in the window; gives whether some came. The
   damage is taken away so that the next drawing is reported again. */
static int dessin(double ms) {
    double fin = maintenant_ms() + ms;
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == evenementDegat + XDamageNotify) {
                XDamageSubtract(d, degat, None, None);
                return 1;
            }
        }
        double reste = fin - maintenant_ms();
        if (reste <= 0) return 0;
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, (int)reste + 1);
    }
}

/* The region's picture once it has not changed for `calme` ms, or 0. */
static uint64_t immobile(double calme) {
    double debut = maintenant_ms(), depuis = debut;
    uint64_t h = empreinte();
    for (;;) {
        double t = maintenant_ms();
        if (t - depuis >= calme) return h;
        if (t - debut > 30000) return 0;
        if (!dessin(calme - (t - depuis))) continue;
        uint64_t n = empreinte();
        if (n != h) {
            h = n;
            depuis = maintenant_ms();
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 11) return 2;
    d = XOpenDisplay(NULL);
    if (!d) return 1;
    int evenement, erreur, majeure, mineure;
    if (!XTestQueryExtension(d, &evenement, &erreur, &majeure, &mineure)) return 1;
    if (!XDamageQueryExtension(d, &evenementDegat, &erreur)) return 1;
    w = (Window)strtoul(argv[1], NULL, 0);
    int x = atoi(argv[2]), y = atoi(argv[3]);
    rx = atoi(argv[4]);
    ry = atoi(argv[5]);
    rw = atoi(argv[6]);
    rh = atoi(argv[7]);
    int tours = atoi(argv[8]);
    double calme = atof(argv[9]);
    int clic = strcmp(argv[10], "clic") == 0;
    int survol = strcmp(argv[10], "survol") == 0;
    if (rw <= 0 || rh <= 0 || tours <= 0) return 2;
    degat = XDamageCreate(d, w, XDamageReportNonEmpty);

    int ax, ay, cx, cy;
    Window enfant;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &ax, &ay, &enfant);
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 2, 2, &cx, &cy, &enfant);
    XTestFakeMotionEvent(d, -1, ax, ay, CurrentTime);
    XFlush(d);
    KeyCode touche = XKeysymToKeycode(d, XK_x);
    for (int i = 0; i < tours; i++) {
        if (survol) {
            XTestFakeMotionEvent(d, -1, cx, cy, CurrentTime);
            XFlush(d);
        }
        uint64_t avant = immobile(calme);
        if (!avant) return 3;
        XDamageSubtract(d, degat, None, None);
        double t0 = maintenant_ms();
        if (survol) {
            XTestFakeMotionEvent(d, -1, ax, ay, CurrentTime);
        } else if (clic) {
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
        } else {
            XTestFakeKeyEvent(d, touche, True, CurrentTime);
            XTestFakeKeyEvent(d, touche, False, CurrentTime);
        }
        XFlush(d);
        for (;;) {
            double reste = 30000 - (maintenant_ms() - t0);
            if (reste <= 0) return 3;
            if (!dessin(reste)) continue;
            double t = maintenant_ms();
            uint64_t h = empreinte();
            if (h && h != avant) {
                printf("%.1f\n", t - t0);
                fflush(stdout);
                break;
            }
        }
    }
    return 0;
}
