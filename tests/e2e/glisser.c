/* A drag source for the tests: a small window at the top left corner whose
   whole surface drags the address given, as a file manager or a browser would.
   Prints "debut" when a drag starts and "fin" when it ends. */
#include <gtk/gtk.h>
#include <stdio.h>

static const char* adresse;

static void donnees(GtkWidget* w, GdkDragContext* c, GtkSelectionData* s, guint info, guint t, gpointer d) {
    (void)w;
    (void)c;
    (void)info;
    (void)t;
    (void)d;
    gchar* uris[] = {(gchar*)adresse, NULL};
    gtk_selection_data_set_uris(s, uris);
}

static void debut(GtkWidget* w, GdkDragContext* c, gpointer d) {
    (void)w;
    (void)c;
    (void)d;
    printf("debut\n");
    fflush(stdout);
}

static void fin(GtkWidget* w, GdkDragContext* c, gpointer d) {
    (void)w;
    (void)c;
    (void)d;
    printf("fin\n");
    fflush(stdout);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 2) return 2;
    adresse = argv[1];
    GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(fenetre), "source-glisser");
    gtk_window_set_default_size(GTK_WINDOW(fenetre), 200, 100);
    gtk_window_move(GTK_WINDOW(fenetre), 0, 0);
    GtkWidget* zone = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(fenetre), zone);
    gtk_drag_source_set(zone, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY | GDK_ACTION_LINK);
    gtk_drag_source_add_uri_targets(zone);
    gtk_drag_source_add_text_targets(zone);
    g_signal_connect(zone, "drag-data-get", G_CALLBACK(donnees), NULL);
    g_signal_connect(zone, "drag-begin", G_CALLBACK(debut), NULL);
    g_signal_connect(zone, "drag-end", G_CALLBACK(fin), NULL);
    g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(fenetre);
    gtk_main();
    return 0;
}
