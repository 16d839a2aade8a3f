/* Holds the X clipboard with a file's text, as a user's copy from a
   spreadsheet does, and hands it to whoever pastes, until it loses the
   clipboard or is stopped. Prints "pret" once it holds it.
   Usage: presse-papiers FILE */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 1;
    fseek(f, 0, SEEK_END);
    long taille = ftell(f);
    fseek(f, 0, SEEK_SET);
    /* At least one byte is allocated, so an empty file still gets a buffer and reads zero bytes. */
    unsigned char* texte = malloc(taille > 0 ? (size_t)taille : 1);
    if (!texte || fread(texte, 1, (size_t)taille, f) != (size_t)taille) return 1;
    fclose(f);

    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom presse = XInternAtom(d, "CLIPBOARD", False);
    Atom cibles = XInternAtom(d, "TARGETS", False);
    Atom textes[] = {XInternAtom(d, "UTF8_STRING", False), XInternAtom(d, "text/plain;charset=utf-8", False),
                     XInternAtom(d, "text/plain", False), XA_STRING};
    const int nTextes = (int)(sizeof textes / sizeof textes[0]);
    /* The server can refuse ownership without an error, so the owner is read back before "pret" is
       printed. */
    XSetSelectionOwner(d, presse, w, CurrentTime);
    if (XGetSelectionOwner(d, presse) != w) return 1;
    puts("pret");
    fflush(stdout);

    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        /* Another client now owns the clipboard, so there is nothing left to serve and the program
           ends with status 0. */
        if (e.type == SelectionClear) return 0;
        if (e.type != SelectionRequest) continue;
        XSelectionRequestEvent* q = &e.xselectionrequest;
        /* The reply starts with property None, which tells the requestor the target was refused
           unless a branch below sets it. */
        XSelectionEvent r = {.type = SelectionNotify,
                             .display = d,
                             .requestor = q->requestor,
                             .selection = q->selection,
                             .target = q->target,
                             .property = None,
                             .time = q->time};
        /* A requestor that names no property gets the answer under the target's own name. */
        Atom propriete = q->property != None ? q->property : q->target;
        if (q->target == cibles) {
            /* The TARGETS answer lists TARGETS first, then the four text types, as five 32-bit
               atoms. */
            Atom liste[sizeof textes / sizeof textes[0] + 1] = {cibles};
            memcpy(liste + 1, textes, sizeof textes);
            XChangeProperty(d, q->requestor, propriete, XA_ATOM, 32, PropModeReplace, (unsigned char*)liste,
                            nTextes + 1);
            r.property = propriete;
        } else {
            /* Each text target gets the same file bytes in 8-bit format, typed as the target that
               was asked for. */
            for (int i = 0; i < nTextes; i++)
                if (q->target == textes[i]) {
                    XChangeProperty(d, q->requestor, propriete, q->target, 8, PropModeReplace, texte,
                                    (int)taille);
                    r.property = propriete;
                }
        }
        /* With event mask 0, the notice goes to the client that created the requestor window. */
        XSendEvent(d, q->requestor, False, 0, (XEvent*)&r);
        XFlush(d);
    }
}
