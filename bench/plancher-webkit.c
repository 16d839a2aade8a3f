/* The engine's floor for the window benchmark: the smallest WebKitGTK window
   that shows the page, 1280 by 860, loaded from memory, with its own data folder
   and the same rendering choice as the tool. Usage: plancher PAGE.html DATA_DIR */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean processeur_graphique(void) {
    GDir* dri = g_dir_open("/dev/dri", 0, NULL);
    gboolean trouve = FALSE;
    for (const char* nom; dri && (nom = g_dir_read_name(dri));)
        if (g_str_has_prefix(nom, "renderD")) trouve = TRUE;
    if (dri) g_dir_close(dri);
    return trouve;
}

int main(int argc, char** argv) {
    if (argc != 3 || !gtk_init_check(&argc, &argv)) return 2;
    gchar* page = NULL;
    gsize taille = 0;
    if (!g_file_get_contents(argv[1], &page, &taille, NULL)) return 2;
    WebKitWebsiteDataManager* donnees = webkit_website_data_manager_new("base-data-directory", argv[2], NULL);
    WebKitWebContext* contexte = webkit_web_context_new_with_website_data_manager(donnees);
    GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(fenetre), "plancher");
    gtk_window_set_default_size(GTK_WINDOW(fenetre), 1280, 860);
    g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* vue = webkit_web_view_new_with_context(contexte);
    if (!processeur_graphique())
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(vue)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(fenetre), vue);
    gtk_widget_show_all(fenetre);
    /* Same origin shape as the tool's, so the page's storage works as it does there. */
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(vue), page, "http://127.0.0.1:47899/");
    gtk_main();
    return 0;
}
