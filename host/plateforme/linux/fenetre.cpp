// The web view window shell on Linux: a GTK 3 top-level window whose only child
// is a WebKitGTK web view, plus the data folder's place under XDG.
#include "plateforme.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <system_error>
#include <utility>

#include "icone.hpp"

namespace tavolin::plateforme {

namespace {

// The page posts through this channel; the shim below names it.
constexpr const char* CANAL = "tavolin";

// The engine exposes the channel to every frame and says nothing of which frame
// posted. The shim runs in the top frame only and puts this mark, drawn afresh
// at each start, before each message: a frame of another origin cannot read it.
const std::string& marque() {
    static const std::string m = [] {
        std::random_device alea;
        std::string r;
        for (int i = 0; i < 4; ++i) r += std::to_string(alea());
        return r + ":";
    }();
    return m;
}

// The window comes back this long after its renderer died: long enough not to
// spin on a renderer that dies at once, short enough to look like a blink.
constexpr guint DELAI_RELANCE_MS = 1000;

bool processeurGraphique() {
    std::error_code erreur;
    for (const auto& entree : std::filesystem::directory_iterator("/dev/dri", erreur))
        if (entree.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

} // namespace

std::filesystem::path dossierDonnees() {
    // XDG: a relative or empty XDG_DATA_HOME is to be ignored.
    std::filesystem::path base;
    const char* donnees = std::getenv("XDG_DATA_HOME");
    if (donnees && *donnees && std::filesystem::path(donnees).is_absolute()) {
        base = donnees;
    } else if (const char* maison = std::getenv("HOME"); maison && *maison) {
        base = std::filesystem::path(maison) / ".local" / "share";
    }
    return (base / "Elvarin" / "Tavolin").lexically_normal();
}

const std::string& shimMessage() {
    static const std::string shim = std::string("window.external={invoke:(h=>s=>h.postMessage(\"") +
                                    marque() + "\"+s))(window.webkit.messageHandlers." + CANAL + ")}";
    return shim;
}

struct FenetreWeb::Impl {
    GtkWidget* fenetre = nullptr;
    WebKitWebView* vue = nullptr;
    WebKitUserContentManager* contenu = nullptr;
    Reception reception;
    Reveil reveil;
    std::function<bool(const std::string&, Demande)> aiguillage;
    std::string adresse; // the page, where a dead renderer brings the window back
    std::string titreDialogues;
    guint relance = 0;
    DemandeFermeture demande;
    std::set<guint> minuteries; // pending `plusTard` sources, removed with the window
    int largeur = 0;            // outer size wanted, in the toolkit's pixels
    int hauteur = 0;
    bool cadreCorrige = false;
    std::function<void(const std::filesystem::path&, int, int)> depotFichier;
    int depotX = 0; // where the drop being received landed
    int depotY = 0;

    static void messageRecu(WebKitUserContentManager*, WebKitJavascriptResult* resultat, gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        std::string texte;
        // Without the mark, the message did not come through the top frame's shim.
        bool duShim = false;
        JSCValue* valeur = webkit_javascript_result_get_js_value(resultat);
        if (valeur && jsc_value_is_string(valeur)) {
            gchar* brut = jsc_value_to_string(valeur);
            std::string_view recu(brut);
            duShim = recu.starts_with(marque());
            // Copied once, past the mark: a whole record is megabytes.
            texte = recu.substr(duShim ? marque().size() : 0);
            g_free(brut);
        }
        std::string source;
        if (duShim) {
            const gchar* uri = impl->vue ? webkit_web_view_get_uri(impl->vue) : nullptr;
            if (uri) source = uri;
        }
        if (impl->reception) impl->reception(texte, source);
    }

    static gboolean decider(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        if (!impl->aiguillage || type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitURIRequest* requete = webkit_navigation_action_get_request(
            webkit_navigation_policy_decision_get_navigation_action(nav));
        const gchar* uri = requete ? webkit_uri_request_get_uri(requete) : nullptr;
        // The engine does not say which frame navigates, so this is judged as
        // the main frame's. Frames of another origin or scheme never get here:
        // the page's frame policy, served with it, makes the engine stop them.
        const Demande demande =
            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? Demande::NouvelleFenetre : Demande::Page;
        if (impl->aiguillage(uri ? uri : "", demande)) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // Drops. The engine no longer gives the page a dropped file's content, and
    // would show a dropped file or follow a dropped link in place of the page:
    // the window takes every drop itself and never lets the engine see one.
    // Only a list of addresses (what a file manager drags) can be taken.
    static bool offreAdresses(GdkDragContext* contexte) {
        const GdkAtom liste = gdk_atom_intern_static_string("text/uri-list");
        for (GList* c = gdk_drag_context_list_targets(contexte); c; c = c->next)
            if (GDK_POINTER_TO_ATOM(c->data) == liste) return true;
        return false;
    }

    static gboolean glisserDessus(GtkWidget*, GdkDragContext* contexte, gint, gint, guint temps,
                                  gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        const bool pris = impl->depotFichier && offreAdresses(contexte);
        gdk_drag_status(contexte, pris ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), temps);
        return TRUE;
    }

    static void glisserSort(GtkWidget* vue, GdkDragContext*, guint, gpointer) {
        g_signal_stop_emission_by_name(vue, "drag-leave");
    }

    static gboolean deposer(GtkWidget* vue, GdkDragContext* contexte, gint x, gint y, guint temps,
                            gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        if (!impl->depotFichier || !offreAdresses(contexte)) {
            gtk_drag_finish(contexte, FALSE, FALSE, temps);
            return TRUE;
        }
        impl->depotX = x;
        impl->depotY = y;
        gtk_drag_get_data(vue, contexte, gdk_atom_intern_static_string("text/uri-list"), temps);
        return TRUE;
    }

    static void donneesDeposees(GtkWidget* vue, GdkDragContext* contexte, gint, gint,
                                GtkSelectionData* selection, guint, guint temps, gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        g_signal_stop_emission_by_name(vue, "drag-data-received");
        std::filesystem::path fichier;
        if (gchar** adresses = gtk_selection_data_get_uris(selection)) {
            // Only a local file; a link (https:, ...) is no file to take.
            if (adresses[0]) {
                if (gchar* nom = g_filename_from_uri(adresses[0], nullptr, nullptr)) {
                    fichier = nom;
                    g_free(nom);
                }
            }
            g_strfreev(adresses);
        }
        gtk_drag_finish(contexte, !fichier.empty(), FALSE, temps);
        if (!fichier.empty() && impl->depotFichier) impl->depotFichier(fichier, impl->depotX, impl->depotY);
    }

    static gboolean relancer(gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        impl->relance = 0;
        if (impl->vue && !impl->adresse.empty()) webkit_web_view_load_uri(impl->vue, impl->adresse.c_str());
        return G_SOURCE_REMOVE;
    }

    // A renderer that died (killed, out of memory, crashed) leaves a blank view:
    // the page is loaded again and finds its saved state.
    static void rendeurMort(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        if (impl->relance == 0) impl->relance = g_timeout_add(DELAI_RELANCE_MS, relancer, impl);
    }

    static gboolean choisirDestination(WebKitDownload* telechargement, gchar* nomPropose, gpointer donnees);
    static void telechargementCommence(WebKitWebContext*, WebKitDownload* telechargement, gpointer donnees) {
        g_signal_connect(telechargement, "decide-destination", G_CALLBACK(choisirDestination), donnees);
    }

    static gboolean menuContextuel(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                   gpointer) {
        return TRUE; // handled: no menu
    }

    // The page's alert, confirm and prompt, in a box of the tool's own: the
    // engine's names the page's address and speaks the system's language. The
    // box answers later, so no nested loop runs inside the engine's signal.
    struct Dialogue {
        WebKitScriptDialog* demande;
        GtkEntry* saisie;
    };

    static void dialogueRepondu(GtkDialog* boite, gint reponse, gpointer donnees) {
        auto* d = static_cast<Dialogue*>(donnees);
        const bool oui = reponse == GTK_RESPONSE_OK;
        switch (webkit_script_dialog_get_dialog_type(d->demande)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(d->demande, oui);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            // Left unset, the prompt gives null, as a cancel should.
            if (oui && d->saisie)
                webkit_script_dialog_prompt_set_text(d->demande, gtk_entry_get_text(d->saisie));
            break;
        default:
            break;
        }
        gtk_widget_destroy(GTK_WIDGET(boite));
    }

    // With the box, however it goes (an answer, the window closed under it),
    // the page's call returns: at its destruction, not its finalization, which
    // a reference still held elsewhere may put off.
    static void dialogueFini(GtkWidget*, gpointer donnees) {
        auto* d = static_cast<Dialogue*>(donnees);
        webkit_script_dialog_close(d->demande);
        webkit_script_dialog_unref(d->demande);
        delete d;
    }

    static gboolean dialogue(WebKitWebView*, WebKitScriptDialog* demande, gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        const auto genre = webkit_script_dialog_get_dialog_type(demande);
        const bool question = genre != WEBKIT_SCRIPT_DIALOG_ALERT;
        GtkWidget* boite = gtk_message_dialog_new(
            impl->fenetre ? GTK_WINDOW(impl->fenetre) : nullptr,
            static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
            question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
            webkit_script_dialog_get_message(demande));
        gtk_window_set_title(GTK_WINDOW(boite), impl->titreDialogues.c_str());
        if (question) gtk_dialog_add_button(GTK_DIALOG(boite), "_Annuler", GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(boite), "_OK", GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(boite), GTK_RESPONSE_OK);
        auto* d = new Dialogue{webkit_script_dialog_ref(demande), nullptr};
        if (genre == WEBKIT_SCRIPT_DIALOG_PROMPT) {
            d->saisie = GTK_ENTRY(gtk_entry_new());
            gtk_entry_set_text(d->saisie, webkit_script_dialog_prompt_get_default_text(demande));
            gtk_entry_set_activates_default(d->saisie, TRUE);
            gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(boite))),
                              GTK_WIDGET(d->saisie));
        }
        g_signal_connect(boite, "destroy", G_CALLBACK(dialogueFini), d);
        g_signal_connect(boite, "response", G_CALLBACK(dialogueRepondu), d);
        gtk_widget_show_all(boite);
        return TRUE;
    }

    static gboolean fermeture(GtkWidget*, GdkEvent*, gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        // TRUE stops the default handler, which would destroy the window.
        return impl->demande && !impl->demande() ? TRUE : FALSE;
    }

    struct Minuterie {
        Impl* impl;
        guint source;
        std::function<void()> tache;
    };

    static gboolean minuterie(gpointer donnees) {
        auto* m = static_cast<Minuterie*>(donnees);
        m->impl->minuteries.erase(m->source);
        if (m->impl->fenetre) m->tache();
        return G_SOURCE_REMOVE;
    }

    static void detruite(GtkWidget*, gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        impl->fenetre = nullptr;
        impl->vue = nullptr;
        if (impl->relance) g_source_remove(impl->relance);
        impl->relance = 0;
        if (gtk_main_level() > 0) gtk_main_quit();
    }

    static gboolean reveil_(gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        if (impl->reveil) impl->reveil();
        return G_SOURCE_REMOVE;
    }

    // The size asked of GTK is the client area's; once the window manager has
    // put its frame around the window, shrink the client area by the frame so
    // that the outer size is the one asked for, and keep the frame centred.
    static gboolean configuree(GtkWidget* widget, GdkEvent*, gpointer donnees) {
        auto* impl = static_cast<Impl*>(donnees);
        GdkWindow* fenetre = gtk_widget_get_window(widget);
        if (impl->cadreCorrige || !fenetre) return FALSE;
        GdkRectangle cadre;
        gdk_window_get_frame_extents(fenetre, &cadre);
        const int dx = cadre.width - gdk_window_get_width(fenetre);
        const int dy = cadre.height - gdk_window_get_height(fenetre);
        if (dx > 0 || dy > 0) {
            impl->cadreCorrige = true;
            gtk_window_resize(GTK_WINDOW(widget), std::max(1, impl->largeur - dx),
                              std::max(1, impl->hauteur - dy));
        }
        return FALSE;
    }
};

// The user chooses where a download goes, starting in his documents folder;
// a cancel writes nothing.
gboolean FenetreWeb::Impl::choisirDestination(WebKitDownload* telechargement, gchar* nomPropose,
                                              gpointer donnees) {
    auto* impl = static_cast<Impl*>(donnees);
    GtkFileChooserNative* dialogue =
        gtk_file_chooser_native_new("Enregistrer", impl->fenetre ? GTK_WINDOW(impl->fenetre) : nullptr,
                                    GTK_FILE_CHOOSER_ACTION_SAVE, "_Enregistrer", "_Annuler");
    GtkFileChooser* choix = GTK_FILE_CHOOSER(dialogue);
    gtk_file_chooser_set_do_overwrite_confirmation(choix, TRUE);
    // The user's documents folder as XDG names it; without that setting, the
    // usual Documents folder of the home, else the home itself.
    std::string dossier = g_get_home_dir();
    if (const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS))
        dossier = documents;
    else if (std::error_code e; std::filesystem::is_directory(dossier + "/Documents", e))
        dossier += "/Documents";
    gtk_file_chooser_set_current_folder(choix, dossier.c_str());
    if (nomPropose && *nomPropose) gtk_file_chooser_set_current_name(choix, nomPropose);
    gchar* uri = nullptr;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialogue)) == GTK_RESPONSE_ACCEPT)
        uri = gtk_file_chooser_get_uri(choix);
    g_object_unref(dialogue);
    if (uri) {
        // The dialog has asked before replacing a file.
        webkit_download_set_allow_overwrite(telechargement, TRUE);
        webkit_download_set_destination(telechargement, uri);
        g_free(uri);
    } else {
        webkit_download_cancel(telechargement);
    }
    return TRUE;
}

FenetreWeb::FenetreWeb() : impl(std::make_unique<Impl>()) {}

FenetreWeb::~FenetreWeb() {
    for (guint source : impl->minuteries) g_source_remove(source);
}

FenetreWeb::Creation FenetreWeb::creer(const Reglages& reglages, Reception reception, Reveil reveil) {
    impl->reception = std::move(reception);
    impl->reveil = std::move(reveil);
    impl->aiguillage = reglages.aiguillage;
    impl->titreDialogues = reglages.titreDialogues;

    if (!gtk_init_check(nullptr, nullptr)) return Creation::SansEcran;

    // Sizes are physical pixels: undo the toolkit's scale, as the host scales nothing.
    GdkDisplay* affichage = gdk_display_get_default();
    GdkMonitor* ecran = gdk_display_get_primary_monitor(affichage);
    if (!ecran) ecran = gdk_display_get_monitor(affichage, 0);
    const int echelle = ecran ? std::max(1, gdk_monitor_get_scale_factor(ecran)) : 1;
    impl->largeur = std::max(1, reglages.largeur / echelle);
    impl->hauteur = std::max(1, reglages.hauteur / echelle);

    GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    impl->fenetre = fenetre;
    gtk_window_set_title(GTK_WINDOW(fenetre), reglages.titre.c_str());
    gtk_window_set_default_size(GTK_WINDOW(fenetre), impl->largeur, impl->hauteur);
    GList* icones = iconesFenetre();
    gtk_window_set_icon_list(GTK_WINDOW(fenetre), icones);
    g_list_free_full(icones, g_object_unref);
    if (reglages.centrer && ecran) {
        GdkRectangle zone;
        gdk_monitor_get_geometry(ecran, &zone);
        // Rounded down, negative when the screen is smaller than the window.
        gtk_window_move(GTK_WINDOW(fenetre),
                        zone.x + static_cast<int>(std::floor((zone.width - impl->largeur) / 2.0)),
                        zone.y + static_cast<int>(std::floor((zone.height - impl->hauteur) / 2.0)));
    }
    g_signal_connect(fenetre, "destroy", G_CALLBACK(Impl::detruite), impl.get());
    g_signal_connect(fenetre, "delete-event", G_CALLBACK(Impl::fermeture), impl.get());
    g_signal_connect(fenetre, "configure-event", G_CALLBACK(Impl::configuree), impl.get());
    gtk_widget_show(fenetre);
    if (reglages.focus) gtk_window_present(GTK_WINDOW(fenetre));
    // Painted before the web view exists, so the user sees the window at once.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);

    const std::string donnees = reglages.donnees.string();
    const std::string cache = (reglages.donnees / "cache").string();
    WebKitWebsiteDataManager* gestion = webkit_website_data_manager_new(
        "base-data-directory", donnees.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* contexte =
        gestion ? webkit_web_context_new_with_website_data_manager(gestion) : nullptr;
    if (gestion) g_object_unref(gestion);
    if (!contexte) return Creation::SansMoteur;
    // The tool speaks French whatever the session's language: the engine's own
    // controls (the date field's day, month and year) follow the page.
    const gchar* const langues[] = {"fr-FR", nullptr};
    webkit_web_context_set_preferred_languages(contexte, langues);
    g_signal_connect(contexte, "download-started", G_CALLBACK(Impl::telechargementCommence), impl.get());
    impl->contenu = webkit_user_content_manager_new();
    auto* vue = static_cast<WebKitWebView*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte,
                                                         "user-content-manager", impl->contenu, nullptr));
    g_object_unref(contexte);
    if (!vue) return Creation::SansMoteur;
    impl->vue = vue;

    // From here on the engine exists: a failure cannot be shown in the window.
    WebKitSettings* reglagesVue = webkit_web_view_get_settings(vue);
    if (!reglagesVue) std::exit(1);
    webkit_settings_set_enable_developer_extras(reglagesVue, reglages.debug);
    // Without a GPU device (virtual machines, remote or virtual displays) the engine's
    // accelerated path paints nothing at all; drawing in software shows the page.
    if (!processeurGraphique())
        webkit_settings_set_hardware_acceleration_policy(reglagesVue,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (webkit_settings_get_enable_developer_extras(reglagesVue) != reglages.debug) std::exit(1);
    if (!reglages.debug) g_signal_connect(vue, "context-menu", G_CALLBACK(Impl::menuContextuel), nullptr);
    g_signal_connect(vue, "decide-policy", G_CALLBACK(Impl::decider), impl.get());
    g_signal_connect(vue, "web-process-terminated", G_CALLBACK(Impl::rendeurMort), impl.get());
    g_signal_connect(vue, "script-dialog", G_CALLBACK(Impl::dialogue), impl.get());
    impl->depotFichier = reglages.depotFichier;
    g_signal_connect(vue, "drag-motion", G_CALLBACK(Impl::glisserDessus), impl.get());
    g_signal_connect(vue, "drag-leave", G_CALLBACK(Impl::glisserSort), impl.get());
    g_signal_connect(vue, "drag-drop", G_CALLBACK(Impl::deposer), impl.get());
    g_signal_connect(vue, "drag-data-received", G_CALLBACK(Impl::donneesDeposees), impl.get());

    g_signal_connect(impl->contenu, (std::string("script-message-received::") + CANAL).c_str(),
                     G_CALLBACK(Impl::messageRecu), impl.get());
    if (!webkit_user_content_manager_register_script_message_handler(impl->contenu, CANAL)) std::exit(1);

    gtk_container_add(GTK_CONTAINER(fenetre), GTK_WIDGET(vue));
    gtk_widget_show(GTK_WIDGET(vue));
    if (reglages.focus) gtk_widget_grab_focus(GTK_WIDGET(vue));
    return Creation::Prete;
}

void FenetreWeb::scriptDocument(const std::string& script) {
    if (!impl->contenu) return;
    WebKitUserScript* s =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(impl->contenu, s);
    webkit_user_script_unref(s);
}

void FenetreWeb::executerScript(const std::string& script) {
    if (!impl->vue) return;
    webkit_web_view_evaluate_javascript(impl->vue, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void FenetreWeb::remettre(const std::string& texte) {
    if (!impl->vue) return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "texte", g_variant_new_string(texte.c_str()));
    // The body is a few bytes to compile; the text arrives as the function's argument.
    webkit_web_view_call_async_javascript_function(
        impl->vue, "if (window.external && window.external.recevoir) window.external.recevoir(texte);", -1,
        g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void FenetreWeb::reveiller() {
    // Thread-safe; the source runs from the main loop once the current event is over,
    // and sources of one priority run in the order they were added.
    g_idle_add_full(G_PRIORITY_DEFAULT, Impl::reveil_, impl.get(), nullptr);
}

void FenetreWeb::naviguer(const std::string& adresse) {
    impl->adresse = adresse;
    if (impl->vue) webkit_web_view_load_uri(impl->vue, adresse.c_str());
}

void FenetreWeb::surDemandeFermeture(DemandeFermeture demande) { impl->demande = std::move(demande); }

void FenetreWeb::plusTard(std::chrono::milliseconds delai, std::function<void()> tache) {
    auto* m = new Impl::Minuterie{impl.get(), 0, std::move(tache)};
    m->source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delai.count()), Impl::minuterie, m,
                                   [](gpointer donnees) { delete static_cast<Impl::Minuterie*>(donnees); });
    impl->minuteries.insert(m->source);
}

void FenetreWeb::executer() {
    if (impl->fenetre) gtk_main();
}

void FenetreWeb::fermer() {
    if (impl->fenetre) gtk_widget_destroy(impl->fenetre);
}

} // namespace tavolin::plateforme
