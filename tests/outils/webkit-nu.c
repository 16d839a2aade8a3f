/* A bare WebKitGTK window of the tool's size and rendering choice, for the
   tests and benchmarks that need the engine without the host: loads URL (the
   page served by the real executable) with
   SCRIPT added before every document's own scripts, and prints each title the
   page takes on standard output, one a line; stays open until it is closed.
   The page's script reports through its title, and may hand text to the
   window through window.webkit.messageHandlers.banc, which writes it whole
   to DATA_DIR/banc.json, as the tool's host writes its record.
   Usage: webkit-nu URL SCRIPT DATA_DIR */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

/* The host's side of the save the floor times: the text arrives and is
   written to the file, replaced whole. */
static void recu(WebKitUserContentManager* m, WebKitJavascriptResult* r, gpointer fichier) {
    (void)m;
    JSCValue* v = webkit_javascript_result_get_js_value(r);
    if (!v || !jsc_value_is_string(v)) return;
    gchar* texte = jsc_value_to_string(v);
    g_file_set_contents((const char*)fichier, texte, -1, NULL);
    g_free(texte);
}

static void titre(WebKitWebView* vue, GParamSpec* p, gpointer data) {
    (void)p;
    (void)data;
    const char* t = webkit_web_view_get_title(vue);
    if (!t || !*t) return;
    printf("%s\n", t);
    fflush(stdout);
}

int main(int argc, char** argv) {
    if (argc != 4 || !gtk_init_check(&argc, &argv)) return 2;
    gchar* script = NULL;
    if (!g_file_get_contents(argv[2], &script, NULL, NULL)) return 2;
    WebKitWebsiteDataManager* donnees = webkit_website_data_manager_new("base-data-directory", argv[3], NULL);
    WebKitWebContext* contexte = webkit_web_context_new_with_website_data_manager(donnees);
    WebKitUserContentManager* contenu = webkit_user_content_manager_new();
    g_signal_connect(contenu, "script-message-received::banc", G_CALLBACK(recu),
                     g_build_filename(argv[3], "banc.json", NULL));
    webkit_user_content_manager_register_script_message_handler(contenu, "banc");
    webkit_user_content_manager_add_script(
        contenu, webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL));
    GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(fenetre), "banc");
    gtk_window_set_default_size(GTK_WINDOW(fenetre), 1280, 860);
    g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* vue = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, "user-content-manager", contenu, NULL));
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(vue)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(vue, "notify::title", G_CALLBACK(titre), NULL);
    gtk_container_add(GTK_CONTAINER(fenetre), vue);
    gtk_widget_show_all(fenetre);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vue), argv[1]);
    gtk_main();
    return 0;
}
