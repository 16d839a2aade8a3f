// Windows: a top-level Win32 window whose client area is a WebView2 control.
// Everything here runs on the main thread, which is a single-threaded apartment.
#include "plateforme.hpp"
#include "texte.hpp"

#include <windows.h>

#include <WebView2.h>

#include <atomic>
#include <functional>
#include <map>

namespace tavolin::plateforme {

namespace {

constexpr wchar_t CLASSE[] = L"TavolinFenetre";
constexpr UINT REVEIL = WM_APP;
constexpr WORD ICONE = 1;
// The timer that brings the page back after its renderer died, and its delay:
// long enough not to spin on a renderer that dies at once.
constexpr UINT_PTR RELANCE = 1;
constexpr UINT DELAI_RELANCE_MS = 1000;

// One COM object answering one WebView2 callback interface with a function.
template <class Interface, class... Arguments>
class Rappel final : public Interface {
public:
    Rappel(const IID& iid, std::function<HRESULT(Arguments...)> fonction)
        : iid(iid), fonction(std::move(fonction)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID demande, void** objet) override {
        if (IsEqualIID(demande, IID_IUnknown) || IsEqualIID(demande, iid)) {
            *objet = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *objet = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG reste = --references;
        if (reste == 0) delete this;
        return reste;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override { return fonction(arguments...); }

private:
    std::atomic<ULONG> references{1};
    const IID& iid;
    std::function<HRESULT(Arguments...)> fonction;
};

// A failure of the control after its creation has started leaves nothing to show:
// the process ends at once, without a message.
[[noreturn]] void abandonner() { ExitProcess(1); }

// Half, rounded down, also below zero (a screen smaller than the window).
int moitieParDefaut(int valeur) { return valeur >= 0 ? valeur / 2 : -((1 - valeur) / 2); }

} // namespace

struct FenetreWeb::Impl {
    HWND fenetre = nullptr;
    DWORD fil = GetCurrentThreadId();
    Reception reception;
    Reveil reveil;
    std::function<bool(const std::string&, Demande)> aiguillage;
    std::string adresse; // the page, where a dead renderer brings the window back
    std::wstring titreDialogues;
    DemandeFermeture demande;
    std::map<UINT_PTR, std::function<void()>> minuteries; // `plusTard`, by timer id
    UINT_PTR prochaineMinuterie = RELANCE + 1;            // RELANCE is the dead renderer's
    // Never released: the environment and the controller end with the process.
    ICoreWebView2Environment* environnement = nullptr;
    ICoreWebView2Controller* controleur = nullptr;
    ICoreWebView2* vue = nullptr;
    bool prete = false;
    bool focusEnAttente = false;

    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT traiter(UINT, WPARAM, LPARAM);
    void ajusterVue();
    void donnerFocus();
    void abonner();
    void plusTard(UINT delai, std::function<void()> tache);
    void dialogue(ICoreWebView2ScriptDialogOpeningEventArgs* demande);
    // One turn of the loop; false once the quit message has come.
    bool tour();
};

void FenetreWeb::Impl::ajusterVue() {
    RECT client;
    GetClientRect(fenetre, &client);
    controleur->put_Bounds(client);
}

void FenetreWeb::Impl::donnerFocus() { controleur->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }

LRESULT CALLBACK FenetreWeb::Impl::procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_NCCREATE) {
        // The handle is known from here on, before CreateWindowExW returns it.
        auto* creation = reinterpret_cast<CREATESTRUCTW*>(lparam);
        static_cast<Impl*>(creation->lpCreateParams)->fenetre = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (impl == nullptr) return DefWindowProcW(hwnd, msg, wparam, lparam);
    return impl->traiter(msg, wparam, lparam);
}

LRESULT FenetreWeb::Impl::traiter(UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        if (demande && !demande()) return 0;
        DestroyWindow(fenetre);
        return 0;
    case WM_TIMER: {
        KillTimer(fenetre, wparam);
        if (wparam == RELANCE) {
            if (vue && !adresse.empty()) vue->Navigate(versUtf16(adresse).c_str());
            return 0;
        }
        auto trouvee = minuteries.find(wparam);
        if (trouvee == minuteries.end()) return 0;
        auto tache = std::move(trouvee->second);
        minuteries.erase(trouvee);
        tache();
        return 0;
    }
    case WM_SIZE:
        if (controleur) ajusterVue();
        return 0;
    case WM_MOVE:
    case WM_MOVING:
        if (controleur) controleur->NotifyParentWindowPositionChanged();
        return 0;
    case WM_ACTIVATE:
        // Any activation puts the keyboard back into the page, once there is a page.
        if (wparam != 0) {
            if (prete)
                donnerFocus();
            else
                focusEnAttente = true;
        }
        return 0;
    case WM_NCLBUTTONDOWN:
        SetFocus(fenetre);
        return DefWindowProcW(fenetre, msg, wparam, lparam);
    default:
        return DefWindowProcW(fenetre, msg, wparam, lparam);
    }
}

namespace {

using Depart = Rappel<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                      ICoreWebView2NavigationStartingEventArgs*>;

std::string adresseDe(LPWSTR brut) {
    std::string texte = brut ? versUtf8(brut) : std::string();
    CoTaskMemFree(brut);
    return texte;
}

} // namespace

// The control's requests that the host decides: where the page and its frames
// go, new windows, and a renderer's death.
void FenetreWeb::Impl::abonner() {
    EventRegistrationToken jeton;
    auto depart = [this](Demande demande) {
        return new Depart(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [this, demande](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) -> HRESULT {
                LPWSTR uri = nullptr;
                a->get_Uri(&uri);
                if (aiguillage && !aiguillage(adresseDe(uri), demande)) a->put_Cancel(TRUE);
                return S_OK;
            });
    };
    auto page = depart(Demande::Page);
    auto cadre = depart(Demande::Cadre);
    HRESULT r1 = vue->add_NavigationStarting(page, &jeton);
    HRESULT r2 = vue->add_FrameNavigationStarting(cadre, &jeton);
    page->Release();
    cadre->Release();

    auto fenetreDemandee = new Rappel<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                      ICoreWebView2NewWindowRequestedEventArgs*>(
        IID_ICoreWebView2NewWindowRequestedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) -> HRESULT {
            // Handled without a new control: no window ever opens.
            a->put_Handled(TRUE);
            LPWSTR uri = nullptr;
            a->get_Uri(&uri);
            if (aiguillage) aiguillage(adresseDe(uri), Demande::NouvelleFenetre);
            return S_OK;
        });
    HRESULT r3 = vue->add_NewWindowRequested(fenetreDemandee, &jeton);
    fenetreDemandee->Release();

    auto echec = new Rappel<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                            ICoreWebView2ProcessFailedEventArgs*>(
        IID_ICoreWebView2ProcessFailedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a) -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND genre{};
            a->get_ProcessFailedKind(&genre);
            // The page's renderer died or hangs: the page comes back with its
            // saved state.
            if (genre == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                genre == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
                SetTimer(fenetre, RELANCE, DELAI_RELANCE_MS, nullptr);
            return S_OK;
        });
    HRESULT r4 = vue->add_ProcessFailed(echec, &jeton);
    echec->Release();

    auto dialogueDemande = new Rappel<ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2*,
                                      ICoreWebView2ScriptDialogOpeningEventArgs*>(
        IID_ICoreWebView2ScriptDialogOpeningEventHandler,
        [this](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* a) -> HRESULT {
            dialogue(a);
            return S_OK;
        });
    HRESULT r5 = vue->add_ScriptDialogOpening(dialogueDemande, &jeton);
    dialogueDemande->Release();
    if (FAILED(r1) || FAILED(r2) || FAILED(r3) || FAILED(r4) || FAILED(r5)) abandonner();

    // Files dropped on the window reach the page, which reads a PDF dropped on
    // the open quote form and cancels every other drop; a drop it leaves to the
    // engine would start a navigation, and those are decided above.
    ICoreWebView2Controller4* controleur4 = nullptr;
    if (SUCCEEDED(controleur->QueryInterface(IID_ICoreWebView2Controller4,
                                             reinterpret_cast<void**>(&controleur4))) &&
        controleur4 != nullptr) {
        controleur4->put_AllowExternalDrop(TRUE);
        controleur4->Release();
    }
}

void FenetreWeb::Impl::plusTard(UINT delai, std::function<void()> tache) {
    // A window timer: it dies with the window, so a task never outlives it.
    const UINT_PTR id = prochaineMinuterie++;
    minuteries[id] = std::move(tache);
    if (!SetTimer(fenetre, id, delai, nullptr)) minuteries.erase(id);
}

// The page's alert and confirm, in the tool's own message box rather than the
// control's, which names the page's address. Shown after the control's event
// has returned; the page's call waits on the deferral meanwhile.
void FenetreWeb::Impl::dialogue(ICoreWebView2ScriptDialogOpeningEventArgs* demande) {
    ICoreWebView2Deferral* report = nullptr;
    if (FAILED(demande->GetDeferral(&report)) || report == nullptr) return;
    demande->AddRef();
    plusTard(0, [this, demande, report] {
        COREWEBVIEW2_SCRIPT_DIALOG_KIND genre{};
        demande->get_Kind(&genre);
        LPWSTR brut = nullptr;
        demande->get_Message(&brut);
        const std::wstring texte = brut ? brut : L"";
        CoTaskMemFree(brut);
        // A prompt has no box here (the page asks none): it returns null, as a cancel.
        if (genre == COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT)
            MessageBoxW(fenetre, texte.c_str(), titreDialogues.c_str(), MB_OK | MB_ICONINFORMATION);
        else if (genre != COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT &&
                 MessageBoxW(fenetre, texte.c_str(), titreDialogues.c_str(), MB_OKCANCEL | MB_ICONQUESTION) ==
                     IDOK)
            demande->Accept();
        report->Complete();
        report->Release();
        demande->Release();
    });
}

bool FenetreWeb::Impl::tour() {
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
    if (msg.hwnd == nullptr && msg.message == REVEIL) {
        if (reveil) reveil();
        return true;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

FenetreWeb::FenetreWeb() : impl(std::make_unique<Impl>()) {}
FenetreWeb::~FenetreWeb() {
    // The window may outlive this object by a few messages (missing runtime): they go
    // to the default procedure.
    if (impl->fenetre) SetWindowLongPtrW(impl->fenetre, GWLP_USERDATA, 0);
}

FenetreWeb::Creation FenetreWeb::creer(const Reglages& reglages, Reception reception, Reveil reveil) {
    Impl& f = *impl;
    f.reception = std::move(reception);
    f.reveil = std::move(reveil);
    f.aiguillage = reglages.aiguillage;
    f.titreDialogues = versUtf16(reglages.titreDialogues);
    HINSTANCE module = GetModuleHandleW(nullptr);

    // Icon group 1 at the system's default icon size, as both the large and the small icon.
    auto icone = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(ICONE), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    WNDCLASSEXW classe{};
    classe.cbSize = sizeof classe;
    classe.lpfnWndProc = Impl::procedure;
    classe.hInstance = module;
    classe.hIcon = icone;
    classe.hIconSm = icone;
    classe.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    classe.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    classe.lpszClassName = CLASSE;
    RegisterClassExW(&classe);

    // Sizes are physical pixels: the process is per-monitor DPI aware and scales nothing.
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (reglages.centrer) {
        x = moitieParDefaut(GetSystemMetrics(SM_CXSCREEN) - reglages.largeur);
        y = moitieParDefaut(GetSystemMetrics(SM_CYSCREEN) - reglages.hauteur);
    }
    f.fenetre = CreateWindowExW(0, CLASSE, versUtf16(reglages.titre).c_str(), WS_OVERLAPPEDWINDOW, x, y,
                                reglages.largeur, reglages.hauteur, nullptr, nullptr, module, &f);
    if (f.fenetre == nullptr) abandonner();
    ShowWindow(f.fenetre, SW_SHOW);
    UpdateWindow(f.fenetre);
    if (reglages.focus) SetFocus(f.fenetre);

    auto controleurCree = new Rappel<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                     ICoreWebView2Controller*>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [&f](HRESULT resultat, ICoreWebView2Controller* controleur) -> HRESULT {
            if (FAILED(resultat) || controleur == nullptr) abandonner();
            controleur->AddRef();
            f.controleur = controleur;
            if (FAILED(controleur->get_CoreWebView2(&f.vue)) || f.vue == nullptr) abandonner();
            auto messageRecu = new Rappel<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                          ICoreWebView2WebMessageReceivedEventArgs*>(
                IID_ICoreWebView2WebMessageReceivedEventHandler,
                [&f](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* arguments) -> HRESULT {
                    // A message that is not a text reads as the empty text.
                    std::string texte;
                    LPWSTR brut = nullptr;
                    if (SUCCEEDED(arguments->TryGetWebMessageAsString(&brut)) && brut != nullptr)
                        texte = versUtf8(brut);
                    CoTaskMemFree(brut);
                    // This event carries the top frame's messages only; frames
                    // post to their own object, which nobody listens to.
                    LPWSTR source = nullptr;
                    if (FAILED(arguments->get_Source(&source))) source = nullptr;
                    f.reception(texte, adresseDe(source));
                    return S_OK;
                });
            EventRegistrationToken jeton;
            HRESULT abonne = f.vue->add_WebMessageReceived(messageRecu, &jeton);
            messageRecu->Release();
            if (FAILED(abonne)) abandonner();
            f.abonner();
            f.prete = true;
            if (f.focusEnAttente) {
                f.focusEnAttente = false;
                f.donnerFocus();
            }
            return S_OK;
        });
    auto environnementCree = new Rappel<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                        ICoreWebView2Environment*>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [&f, controleurCree](HRESULT resultat, ICoreWebView2Environment* environnement) -> HRESULT {
            if (FAILED(resultat) || environnement == nullptr) abandonner();
            environnement->AddRef();
            f.environnement = environnement;
            if (FAILED(environnement->CreateCoreWebView2Controller(f.fenetre, controleurCree))) abandonner();
            return S_OK;
        });

    // No browser folder of our own and no options: the installed runtime, with the
    // data folder as its profile. A failure returned at once means no runtime.
    HRESULT debut = CreateCoreWebView2EnvironmentWithOptions(nullptr, reglages.donnees.c_str(), nullptr,
                                                             environnementCree);
    environnementCree->Release();
    if (FAILED(debut)) {
        controleurCree->Release();
        return Creation::SansMoteur;
    }

    bool ouverte = true;
    while (!f.prete && (ouverte = f.tour())) {}
    // Closed while waiting: the pending creation may still call back until the
    // process ends, so its handler is left alive.
    if (!ouverte) return Creation::Fermee;
    controleurCree->Release();

    f.ajusterVue();
    ICoreWebView2Settings* reglagesVue = nullptr;
    if (FAILED(f.vue->get_Settings(&reglagesVue)) || reglagesVue == nullptr) abandonner();
    // Without the control's own dialogs, the page's alert and confirm reach the
    // host's handler (abonner).
    if (FAILED(reglagesVue->put_AreDefaultContextMenusEnabled(reglages.debug ? TRUE : FALSE)) ||
        FAILED(reglagesVue->put_AreDevToolsEnabled(reglages.debug ? TRUE : FALSE)) ||
        FAILED(reglagesVue->put_AreDefaultScriptDialogsEnabled(FALSE)))
        abandonner();
    reglagesVue->Release();
    return Creation::Prete;
}

void FenetreWeb::scriptDocument(const std::string& script) {
    impl->vue->AddScriptToExecuteOnDocumentCreated(versUtf16(script).c_str(), nullptr);
}

void FenetreWeb::executerScript(const std::string& script) {
    impl->vue->ExecuteScript(versUtf16(script).c_str(), nullptr);
}

void FenetreWeb::remettre(const std::string& texte) {
    // Received by the shim's message listener, which passes it on.
    impl->vue->PostWebMessageAsString(versUtf16(texte).c_str());
}

void FenetreWeb::reveiller() { PostThreadMessageW(impl->fil, REVEIL, 0, 0); }

void FenetreWeb::naviguer(const std::string& adresse) {
    impl->adresse = adresse;
    impl->vue->Navigate(versUtf16(adresse).c_str());
}

void FenetreWeb::surDemandeFermeture(DemandeFermeture demande) { impl->demande = std::move(demande); }

void FenetreWeb::plusTard(std::chrono::milliseconds delai, std::function<void()> tache) {
    impl->plusTard(static_cast<UINT>(delai.count()), std::move(tache));
}

void FenetreWeb::executer() {
    while (impl->tour()) {}
}

void FenetreWeb::fermer() {
    if (impl->fenetre) DestroyWindow(impl->fenetre);
}

} // namespace tavolin::plateforme
