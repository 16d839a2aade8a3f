/* The size floor of the executable: the least program that does its job with the
   same libraries. It carries the same files (the page and the readers, listed by
   bench/taille.mjs in ACTIFS, an X-macro file), answers GET for each of them on
   127.0.0.1, one thread per connection, and shows the page in a window: GTK 3 +
   WebKitGTK on Linux, Win32 + WebView2 (Microsoft's static loader) on Windows.
   Usage: plancher-taille PORT */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#define COBJMACROS
#include <winsock2.h> /* before windows.h */

#include <windows.h>

#include "WebView2.h"
typedef SOCKET prise_t;
#define SECTION ".section .rdata,\"dr\"\n"
#else
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
typedef int prise_t;
#define closesocket close
#define SECTION ".section .rodata\n"
#endif

/* Each file's bytes, straight from the build folder (none when only checked). */
#ifndef ACTIFS
#define ACTIFS "/dev/null"
#endif
#define ACTIF(nom, chemin, type, fichier)                                                                    \
    __asm__(SECTION ".balign 16\n" #nom ":\n.incbin \"" fichier "\"\n" #nom "_fin:\n.byte 0\n.text\n");      \
    extern const char nom[] __asm__(#nom), nom##_fin[] __asm__(#nom "_fin");
#include ACTIFS
#undef ACTIF

static const struct {
    const char *chemin, *type, *debut, *fin;
} TABLE[] = {
#define ACTIF(nom, chemin, type, fichier) {chemin, type, nom, nom##_fin},
#include ACTIFS
#undef ACTIF
    {NULL, NULL, NULL, NULL}};

static int envoyer(prise_t s, const char* p, size_t n) {
    while (n > 0) {
        int k = send(s, p, n > (1 << 20) ? (1 << 20) : (int)n, 0);
        if (k <= 0) return -1;
        p += k;
        n -= (size_t)k;
    }
    return 0;
}

/* One request at a time, answered with the file at its path or 404. */
#ifdef _WIN32
static DWORD WINAPI connexion(void* arg) {
#else
static void* connexion(void* arg) {
#endif
    prise_t s = (prise_t)(size_t)arg;
    char tampon[8192];
    size_t lu = 0;
    for (;;) {
        int n = recv(s, tampon + lu, (int)(sizeof tampon - lu - 1), 0);
        if (n <= 0) break;
        lu += (size_t)n;
        tampon[lu] = 0;
        char* fin = strstr(tampon, "\r\n\r\n");
        if (!fin) {
            if (lu == sizeof tampon - 1) break;
            continue;
        }
        char tete[256];
        const char* chemin = strncmp(tampon, "GET ", 4) == 0 ? tampon + 4 : "";
        size_t i = 0, longueur = strcspn(chemin, " ");
        while (TABLE[i].chemin &&
               (strlen(TABLE[i].chemin) != longueur || strncmp(TABLE[i].chemin, chemin, longueur) != 0))
            ++i;
        if (!TABLE[i].chemin) {
            envoyer(s, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 45);
        } else {
            size_t taille = (size_t)(TABLE[i].fin - TABLE[i].debut);
            int t = snprintf(tete, sizeof tete,
                             "HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %lu\r\n\r\n",
                             TABLE[i].type, (unsigned long)taille);
            if (envoyer(s, tete, (size_t)t) != 0 || envoyer(s, TABLE[i].debut, taille) != 0) break;
        }
        lu -= (size_t)(fin + 4 - tampon);
        memmove(tampon, fin + 4, lu);
    }
    closesocket(s);
    return 0;
}

#ifdef _WIN32
static DWORD WINAPI serveur(void* arg) {
#else
static void* serveur(void* arg) {
#endif
    prise_t ecoute = (prise_t)(size_t)arg;
    for (;;) {
        prise_t s = accept(ecoute, NULL, NULL);
#ifdef _WIN32
        if (s == INVALID_SOCKET) break;
        CloseHandle(CreateThread(NULL, 0, connexion, (void*)(size_t)s, 0, NULL));
#else
        if (s < 0) break;
        pthread_t fil;
        if (pthread_create(&fil, NULL, connexion, (void*)(size_t)s) == 0) pthread_detach(fil);
#endif
    }
    return 0;
}

static int ecouter(int port) {
#ifdef _WIN32
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return -1;
#endif
    prise_t ecoute = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons((unsigned short)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(ecoute, (struct sockaddr*)&a, sizeof a) != 0 || listen(ecoute, SOMAXCONN) != 0) return -1;
#ifdef _WIN32
    CloseHandle(CreateThread(NULL, 0, serveur, (void*)(size_t)ecoute, 0, NULL));
#else
    pthread_t fil;
    if (pthread_create(&fil, NULL, serveur, (void*)(size_t)ecoute) != 0) return -1;
#endif
    return 0;
}

#ifdef _WIN32
/* The web view, created in two asynchronous steps, each answered through a
   one-method COM object. */
static HWND fenetre;
static wchar_t adresse[64];
static ICoreWebView2Controller* controleur;

static HRESULT STDMETHODCALLTYPE demande(void* moi, REFIID iid, void** sortie) {
    (void)iid;
    *sortie = moi;
    return S_OK;
}
static ULONG STDMETHODCALLTYPE reference(void* moi) {
    (void)moi;
    return 1;
}

static HRESULT STDMETHODCALLTYPE controleurPret(
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* moi, HRESULT r, ICoreWebView2Controller* c) {
    (void)moi;
    if (FAILED(r) || !c) return S_OK;
    controleur = c;
    ICoreWebView2Controller_AddRef(c);
    RECT rect;
    GetClientRect(fenetre, &rect);
    ICoreWebView2Controller_put_Bounds(c, rect);
    ICoreWebView2* vue = NULL;
    ICoreWebView2Controller_get_CoreWebView2(c, &vue);
    if (vue) ICoreWebView2_Navigate(vue, adresse);
    return S_OK;
}
static ICoreWebView2CreateCoreWebView2ControllerCompletedHandlerVtbl VTABLE_CONTROLEUR = {
    (void*)demande, (void*)reference, (void*)reference, controleurPret};
static ICoreWebView2CreateCoreWebView2ControllerCompletedHandler SUR_CONTROLEUR = {&VTABLE_CONTROLEUR};

static HRESULT STDMETHODCALLTYPE
environnementPret(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* moi, HRESULT r,
                  ICoreWebView2Environment* env) {
    (void)moi;
    if (SUCCEEDED(r) && env)
        ICoreWebView2Environment_CreateCoreWebView2Controller(env, fenetre, &SUR_CONTROLEUR);
    return S_OK;
}
static ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandlerVtbl VTABLE_ENVIRONNEMENT = {
    (void*)demande, (void*)reference, (void*)reference, environnementPret};
static ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler SUR_ENVIRONNEMENT = {&VTABLE_ENVIRONNEMENT};

static LRESULT CALLBACK procedure(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SIZE && controleur) {
        RECT rect;
        GetClientRect(h, &rect);
        ICoreWebView2Controller_put_Bounds(controleur, rect);
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(h, m, w, l);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE avant, LPSTR ligne, int montrer) {
    (void)avant;
    (void)ligne;
    int port = atoi(__argc > 1 ? __argv[1] : "47899");
    if (ecouter(port) != 0) return 2;
    swprintf(adresse, 64, L"http://127.0.0.1:%d/", port);
    WNDCLASSW classe = {0};
    classe.lpfnWndProc = procedure;
    classe.hInstance = instance;
    classe.lpszClassName = L"plancher";
    RegisterClassW(&classe);
    fenetre = CreateWindowW(L"plancher", L"plancher", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 1280,
                            860, NULL, NULL, instance, NULL);
    ShowWindow(fenetre, montrer);
    if (FAILED(CreateCoreWebView2EnvironmentWithOptions(NULL, NULL, NULL, &SUR_ENVIRONNEMENT))) {
        MessageBoxW(fenetre, L"WebView2 absent", L"plancher", MB_OK);
        return 1;
    }
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
#else
int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) return 2;
    int port = atoi(argc > 1 ? argv[1] : "47899");
    if (ecouter(port) != 0) return 2;
    char adresse[64];
    snprintf(adresse, sizeof adresse, "http://127.0.0.1:%d/", port);
    GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(fenetre), 1280, 860);
    g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* vue = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(fenetre), vue);
    gtk_widget_show_all(fenetre);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vue), adresse);
    gtk_main();
    return 0;
}
#endif
