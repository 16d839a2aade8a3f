/* Watches a window's picture for the window benchmark. Prints one line
   "MILLISECONDS" each time the picture changes, the time counted on the
   monotonic clock from START_NS, and ends once it has not changed for CALM_MS.
   Usage: regard WINDOW_ID START_NS CALM_MS */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double maintenant_ms(long long depart) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return ((long long)t.tv_sec * 1000000000LL + t.tv_nsec - depart) / 1e6;
}

static int ignorer(Display* d, XErrorEvent* e) { (void)d; (void)e; return 0; }

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    XSetErrorHandler(ignorer);
    Window w = (Window)strtoul(argv[1], NULL, 0);
    long long depart = atoll(argv[2]);
    double calme = atof(argv[3]);
    uint64_t precedente = 0;
    double changement = maintenant_ms(depart);
    for (;;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a)) return 1;
        XImage* image = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        double t = maintenant_ms(depart);
        if (image) {
            uint64_t h = 1469598103934665603ULL; /* FNV-1a over the pixels */
            size_t n = (size_t)image->bytes_per_line * image->height;
            for (size_t i = 0; i < n; i++) h = (h ^ (unsigned char)image->data[i]) * 1099511628211ULL;
            XDestroyImage(image);
            if (h != precedente) {
                precedente = h;
                changement = t;
                printf("%.1f\n", t);
                fflush(stdout);
            }
        }
        if (t - changement > calme) return 0;
    }
}
