// The tool's icon: a paper tile with rounded corners, an empty check box in ink
// lower left of centre, and a thick blue tick whose long stroke leaves the box
// towards the upper right corner.
#include "icone.hpp"

#include <algorithm>
#include <cmath>

namespace tavolin::plateforme {

namespace {

void carreArrondi(cairo_t* cr, double x, double y, double cote, double rayon) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + cote - rayon, y + rayon, rayon, -M_PI / 2, 0);
    cairo_arc(cr, x + cote - rayon, y + cote - rayon, rayon, 0, M_PI / 2);
    cairo_arc(cr, x + rayon, y + cote - rayon, rayon, M_PI / 2, M_PI);
    cairo_arc(cr, x + rayon, y + rayon, rayon, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void couleur(cairo_t* cr, unsigned rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

} // namespace

GdkPixbuf* iconeFenetre(int cote) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cote, cote);
    cairo_t* cr = cairo_create(surface);
    const double s = cote;

    carreArrondi(cr, 0, 0, s, s * 0.22);
    couleur(cr, 0xF5F5F0);
    cairo_fill(cr);

    // Thin strokes vanish at 16 pixels: keep them at least one pixel and a half.
    carreArrondi(cr, s * 0.18, s * 0.36, s * 0.44, s * 0.09);
    couleur(cr, 0x1A1D2E);
    cairo_set_line_width(cr, std::max(1.5, s * 0.065));
    cairo_stroke(cr);

    cairo_move_to(cr, s * 0.28, s * 0.56);
    cairo_line_to(cr, s * 0.42, s * 0.70);
    cairo_line_to(cr, s * 0.84, s * 0.18);
    couleur(cr, 0x2337A8);
    cairo_set_line_width(cr, std::max(2.0, s * 0.11));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);

    cairo_destroy(cr);
    GdkPixbuf* image = gdk_pixbuf_get_from_surface(surface, 0, 0, cote, cote);
    cairo_surface_destroy(surface);
    return image;
}

GList* iconesFenetre() {
    GList* liste = nullptr;
    for (int cote : {256, 64, 48, 32, 16}) liste = g_list_append(liste, iconeFenetre(cote));
    return liste;
}

} // namespace tavolin::plateforme
