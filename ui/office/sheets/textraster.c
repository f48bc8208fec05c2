/* Renders one line of text with Pango for the office's PNG sheets (which have no browser to draw text with):
 *   textraster <px> <weight> <#rrggbb> <text>
 * writes "width height baseline logical-width\n" and then width × height straight RGBA pixels to stdout. */
#include <pango/pangocairo.h>
#include <stdio.h>
#include <stdlib.h>

/* Measures the text on a one-pixel probe surface, then draws the same layout on a surface of the
   measured size and writes the pixels out row by row. With fewer than four arguments it returns 2
   and prints nothing. */
int main(int argc, char **argv) {
  if (argc < 5) return 2;
  double px = atof(argv[1]);
  int weight = atoi(argv[2]);
  /* Skips the leading "#": "#ff8000" becomes 0xff8000, which is split below into 255, 128 and 0. */
  unsigned colour = (unsigned)strtoul(argv[3] + 1, NULL, 16);
  cairo_surface_t *probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t *pc = cairo_create(probe);
  PangoLayout *layout = pango_cairo_create_layout(pc);
  PangoFontDescription *desc = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(desc, px * PANGO_SCALE);
  pango_font_description_set_weight(desc, (PangoWeight)weight);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, argv[4], -1);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  int baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
  /* A logical width of 40 gives 42 columns. Drawing starts at column 1, so one spare column on
     each side takes edge pixels. Empty text still gets a valid width of 1. */
  int w = logical.width > 0 ? logical.width + 2 : 1;
  int h = logical.height > 0 ? logical.height : 1;
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t *cr = cairo_create(surface);
  cairo_font_options_t *options = cairo_font_options_create();
  /* Subpixel antialiasing would give each colour channel its own coverage, which a single alpha
     value cannot carry. */
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  /* The layout was made for the probe, so it must pick up the new target and font options before
     it is drawn. */
  pango_cairo_update_layout(cr, layout);
  cairo_set_source_rgb(cr, ((colour >> 16) & 255) / 255.0, ((colour >> 8) & 255) / 255.0, (colour & 255) / 255.0);
  cairo_move_to(cr, 1, 0);
  pango_cairo_show_layout(cr, layout);
  /* Cairo requires a flush before the pixel memory is read directly. */
  cairo_surface_flush(surface);
  printf("%d %d %d %d\n", w, h, baseline, logical.width);
  unsigned char *data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      /* Cairo stores each pixel as a native-endian 32-bit word with alpha on top, so shifts work
         on either byte order. */
      unsigned v = *(unsigned *)(data + y * stride + 4 * x);
      unsigned a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
      unsigned char out[4] = {0, 0, 0, (unsigned char)a};
      /* Cairo's colours are premultiplied by alpha, and dividing undoes that: red 64 at alpha 128
         becomes 64 * 255 / 128 = 127. Fully transparent pixels skip the division by zero and stay
         black. */
      if (a) {
        out[0] = (unsigned char)(r * 255 / a);
        out[1] = (unsigned char)(g * 255 / a);
        out[2] = (unsigned char)(b * 255 / a);
      }
      fwrite(out, 1, 4, stdout);
    }
  }
  return 0;
}
