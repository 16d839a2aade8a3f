/* Watches a window's picture for the window benchmark. Prints one line
   "MILLISECONDS DRAWN" each time the picture changes, the time counted on the
   monotonic clock from START_NS, DRAWN 0 while the picture is one flat colour
   (an empty window or a blank page) and 1 once something is drawn. Ends once a
   drawn picture has not changed for CALM_MS, or after two minutes (status 3).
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

static int ignorer(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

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
    int dessine = 0;
    for (;;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a)) return 1;
        XImage* image = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        double t = maintenant_ms(depart);
        if (image) {
            uint64_t h = 1469598103934665603ULL; /* FNV-1a over the pixels */
            unsigned long premier = XGetPixel(image, 0, 0);
            int plat = 1;
            for (int y = 0; y < image->height; y++) {
                const unsigned char* ligne =
                    (const unsigned char*)image->data + (size_t)y * image->bytes_per_line;
                for (int i = 0; i < image->bytes_per_line; i++) h = (h ^ ligne[i]) * 1099511628211ULL;
                for (int x = 0; plat && x < image->width; x += 7) plat = XGetPixel(image, x, y) == premier;
            }
            XDestroyImage(image);
            if (h != precedente) {
                precedente = h;
                changement = t;
                dessine = !plat;
                printf("%.1f %d\n", t, dessine);
                fflush(stdout);
            }
        }
        if (dessine && t - changement > calme) return 0;
        if (t > 120000) return 3;
    }
}
