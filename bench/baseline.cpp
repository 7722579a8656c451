// The counter screen drawn straight on SDL2, cairo, HarfBuzz and FreeType with the same embedded
// Roboto, and no toolkit: the yardstick that bench/run.sh measures our program against. A click
// on the button repaints only the count's line. BRINDEL_SHADE_PRESSED=1 also darkens the button
// while it is held: the latency probe needs a drawing in answer to a press to time, and the other
// figures are measured without it, as before.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdlib>
#include <cstring>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace brindel::embedded {
extern const std::span<const unsigned char> robotoRegular;
extern const std::span<const unsigned char> robotoMedium;
}  // namespace brindel::embedded

namespace {

// The window is fixed at this size, and every coordinate below, from the bar to the button, is
// laid out for it.
constexpr int width = 800;
constexpr int height = 600;

// Three handles on the same embedded bytes: FreeType's face for cairo to draw glyphs with, and a
// HarfBuzz font to shape text into glyph ids and advances.
struct Font {
  FT_Face face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
  hb_font_t* shaper = nullptr;
};

Font load(FT_Library library, std::span<const unsigned char> bytes) {
  Font f;
  FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &f.face);
  f.cairoFace = cairo_ft_font_face_create_for_ft_face(f.face, 0);
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  f.shaper = hb_font_create(face);
  // Positions come back on a scale of 2048 per font size, which text undoes by multiplying by size
  // / 2048, so an advance of 1024 at size 28 is 14 pixels.
  hb_font_set_scale(f.shaper, 2048, 2048);
  // The font keeps its own references to the face and the blob, so only these local ones are
  // dropped.
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return f;
}

// Draws `text` with its horizontal centre at `cx` (or its start at `x` when cx < 0).
void text(cairo_t* cr, const Font& font, double size, const std::string& s, double x, double cx,
          double baseline, double r, double g, double b, double a) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, s.data(), static_cast<int>(s.size()), 0, static_cast<int>(s.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font.shaper, buffer, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  std::vector<cairo_glyph_t> glyphs(n);
  double pen = 0;
  for (unsigned i = 0; i < n; ++i) {
    // Glyphs are placed from zero first, because the total advance, known only after the loop,
    // decides where the line starts.
    glyphs[i] = {info[i].codepoint, pen, baseline};
    pen += pos[i].x_advance * size / 2048;
  }
  const double start = cx >= 0 ? cx - pen / 2 : x;
  for (auto& glyph : glyphs) glyph.x += start;
  cairo_set_font_face(cr, font.cairoFace);
  cairo_set_font_size(cr, size);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(n));
  hb_buffer_destroy(buffer);
}

void drawCount(cairo_t* cr, const Font& regular, long count) {
  // Rows 332 to 368 are cleared to the background first, so a shorter number leaves no old digits
  // behind; main presents exactly this band after each counted click.
  cairo_rectangle(cr, 0, 332, width, 36);
  cairo_set_source_rgb(cr, 0xFA / 255.0, 0xFA / 255.0, 0xFA / 255.0);
  cairo_fill(cr);
  text(cr, regular, 28, std::to_string(count), 0, width / 2.0, 360, 0, 0, 0, 0.87);
}

// The button, its shadow and the background around them; a shade darker while `pressed`.
void drawButton(cairo_t* cr, bool pressed) {
  // The cleared box spans 718 to 794 across and 518 to 598 down, enough to cover the halo's 36
  // pixel radius around 756,559.
  cairo_rectangle(cr, 718, 518, 76, 80);
  cairo_set_source_rgb(cr, 0xFA / 255.0, 0xFA / 255.0, 0xFA / 255.0);
  cairo_fill(cr);
  // The shadow fades from 30% black at radius 24 to none at 36, centred 3 pixels below the button
  // so it shows mostly underneath.
  cairo_pattern_t* halo = cairo_pattern_create_radial(756, 559, 24, 756, 559, 36);
  cairo_pattern_add_color_stop_rgba(halo, 0, 0, 0, 0, 0.3);
  cairo_pattern_add_color_stop_rgba(halo, 1, 0, 0, 0, 0);
  cairo_arc(cr, 756, 559, 36, 0, 2 * std::numbers::pi);
  cairo_set_source(cr, halo);
  cairo_fill(cr);
  cairo_pattern_destroy(halo);
  cairo_arc(cr, 756, 556, 28, 0, 2 * std::numbers::pi);
  const double shade = pressed ? 0.8 : 1.0;
  cairo_set_source_rgb(cr, shade * 0x21 / 255.0, shade * 0x96 / 255.0, shade * 0xF3 / 255.0);
  cairo_fill(cr);
  cairo_rectangle(cr, 749, 555, 14, 2);
  cairo_rectangle(cr, 755, 549, 2, 14);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
}

void drawAll(cairo_t* cr, const Font& regular, const Font& medium, long count) {
  cairo_set_source_rgb(cr, 0xFA / 255.0, 0xFA / 255.0, 0xFA / 255.0);
  cairo_paint(cr);
  // The bar's shadow is a 6 pixel strip from row 64 that fades from 25% black to none, just under
  // the bar drawn next.
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 64, 0, 70);
  cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.25);
  cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0);
  cairo_rectangle(cr, 0, 64, width, 6);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  cairo_rectangle(cr, 0, 0, width, 64);
  cairo_set_source_rgb(cr, 0x21 / 255.0, 0x96 / 255.0, 0xF3 / 255.0);
  cairo_fill(cr);
  text(cr, medium, 20, "Brindel Demo Home Page", 24, -1, 39, 1, 1, 1, 1);
  text(cr, regular, 14, "You have pushed the button this many times:", 0, width / 2.0, 314, 0, 0, 0,
       0.87);
  drawCount(cr, regular, count);
  drawButton(cr, false);
}

void present(SDL_Window* window, cairo_surface_t* image, SDL_Rect area) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  // Flushing makes cairo finish its writes into the pixel buffer before SDL reads it.
  cairo_surface_flush(image);
  // The SDL surface borrows cairo's pixels and stride rather than copying them, and it is freed
  // once the blit is done.
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
      cairo_image_surface_get_data(image), width, height, 32, cairo_image_surface_get_stride(image),
      SDL_PIXELFORMAT_ARGB8888);
  SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
  SDL_Rect to = area;
  SDL_BlitSurface(frame, &area, target, &to);
  SDL_FreeSurface(frame);
  // Only `area` is copied and pushed to the window, so a partial repaint costs no more than its
  // rectangle.
  SDL_UpdateWindowSurfaceRects(window, &area, 1);
}

}  // namespace

int main() {
  SDL_SetMainReady();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("Bare Baseline", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, 0);
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  const Font regular = load(library, brindel::embedded::robotoRegular);
  const Font medium = load(library, brindel::embedded::robotoMedium);
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(image);
  long count = 0;
  drawAll(cr, regular, medium, count);
  present(window, image, {0, 0, width, height});
  bool quit = false;
  const char* shadePressed = std::getenv("BRINDEL_SHADE_PRESSED");
  // Shading is on only when the variable is exactly 1; leaving it unset or giving any other value
  // keeps it off.
  const bool shade = shadePressed != nullptr && std::strcmp(shadePressed, "1") == 0;
  const SDL_Rect buttonArea{718, 518, 76, 80};
  bool held = false;
  SDL_Event event;
  while (!quit && SDL_WaitEvent(&event)) {
    // After one blocking wait, every event already queued is handled before the next wait.
    do {
      if (event.type == SDL_QUIT) quit = true;
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        present(window, image, {0, 0, width, height});
      }
      const bool left = (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
                        event.button.button == SDL_BUTTON_LEFT;
      const int dx = left ? event.button.x - 756 : 0;
      const int dy = left ? event.button.y - 556 : 0;
      // Hits use the button's round face, radius 28 around 756,556: a click at 770,570 gives 14
      // squared twice, 392, which is within 784, so it counts.
      const bool onButton = left && dx * dx + dy * dy <= 28 * 28;
      if (shade && onButton && event.type == SDL_MOUSEBUTTONDOWN) {
        held = true;
        drawButton(cr, true);
        present(window, image, buttonArea);
      }
      // A release on the button counts even if the press was elsewhere, and a held button is
      // unshaded wherever the release lands.
      if (left && event.type == SDL_MOUSEBUTTONUP) {
        // The count first: it is what the probe times a release by.
        if (onButton) {
          drawCount(cr, regular, ++count);
          present(window, image, {0, 332, width, 36});
        }
        if (held) {
          held = false;
          drawButton(cr, false);
          present(window, image, buttonArea);
        }
      }
    } while (SDL_PollEvent(&event));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
