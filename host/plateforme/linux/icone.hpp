#pragma once
#include <gtk/gtk.h>

namespace tavolin::plateforme {
// The window's icon at the usual sizes (256, 64, 48, 32, 16), drawn here so the
// executable needs no file beside it. The caller frees the list (g_object_unref).
GList* iconesFenetre();
// One image of the icon, square, `cote` pixels wide.
GdkPixbuf* iconeFenetre(int cote);
} // namespace tavolin::plateforme
