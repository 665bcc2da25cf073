/*
 * Lays out a receipt as bands of drawing elements with Pango and cairo, and draws it. A TBand
 * collects positioned elements (text, picture, bar code, QR code, line) in its own coordinates,
 * and its height grows to the lowest element bottom. TBandReport::Append shifts those elements
 * down by the report's current height, takes them over and empties the band. Draw replays every
 * element in order on any cairo context, in black with antialiasing off. One PangoContext with
 * unhinted metrics measures text for both Text and TextWidth, and the constructor checks that the
 * two font families exist.
 */
#include "receipt/band_report.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "base/exceptions.h"
#include "base/text.h"
#include "receipt/picture.h"
#include "receipt/qr_code.h"

namespace tarvik::receipt {
namespace {

template <typename T>
struct GObjectDeleter {
  // Drops the reference when the owning unique_ptr dies.
  void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct FontDescriptionDeleter {
  void operator()(PangoFontDescription* description) const {
    pango_font_description_free(description);
  }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The size is absolute in pixels, so 9 px becomes 9 × PANGO_SCALE = 9216 Pango units. The family
// string is not copied, so font.Family must outlive the description.
FontDescriptionPtr Describe(const TFont& font) {
  FontDescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family_static(description.get(), font.Family);
  pango_font_description_set_weight(description.get(),
                                    font.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(description.get(), font.Pixels * PANGO_SCALE);
  return description;
}

// A `width` × `height` image whose pixel (row, column) is pixel(row, column) as 0xRRGGBB.
template <typename Pixel>
SurfacePtr RgbImage(int width, int height, Pixel pixel) {
  // RGB24 keeps each pixel in a 32-bit word whose top byte goes unused; rows lie `stride` bytes
  // apart, which may exceed width × 4.
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  // A failed surface, such as one too large, turns into EPdvException.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw base::EPdvException("Imagem grande demais para o extrato");
  // Flushed before the pixels are written directly, and marked dirty afterwards, so cairo sees the
  // new contents.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int row = 0; row < height; ++row) {
    auto* line = reinterpret_cast<std::uint32_t*>(data + row * stride);
    for (int column = 0; column < width; ++column) line[column] = pixel(row, column);
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// Pango breaks a word wider than its box between characters at a cost that grows with
// the square of the word's length. Past kLongWord characters a run gets a zero width
// space every kWordPiece characters, so that an absurd run costs little.
constexpr std::size_t kLongWord = 64;
constexpr std::size_t kWordPiece = 8;
const char kZeroWidthSpace[] = "\u200B";

// Counts characters by their lead bytes only (continuation bytes are skipped), and a run restarts
// at a space or newline. The break goes before characters 65, 73, 81 and so on of a run, always
// before a lead byte, so a multibyte character is never split; an 80-character word gets two
// breaks.
std::string BreakLongWords(const std::string& text) {
  std::string result;
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool continuation = (c & 0xC0) == 0x80;
    if (c == ' ' || c == '\n') {
      run = 0;
    } else if (!continuation && ++run > kLongWord && (run - kLongWord) % kWordPiece == 1) {
      result += kZeroWidthSpace;
    }
    result += text[i];
  }
  return result;
}

// Device pixels per report pixel when `cr` draws on a raster image; 0 on other outputs.
// Bar codes and QR codes use it to give each module a whole number of dots.
double RasterScale(cairo_t* cr) {
  // A unit step along x mapped to device space gives the scale, so drawing at 2 × gives 2.
  if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
  double dx = 1, dy = 0;
  cairo_user_to_device_distance(cr, &dx, &dy);
  return dx;
}

// Moves the point (x, y) of user space onto the nearest device pixel corner.
void SnapToDevice(cairo_t* cr, double& x, double& y) {
  // Rounds in device space and maps back, so the point lands on a pixel corner at any scale.
  cairo_user_to_device(cr, &x, &y);
  x = std::round(x);
  y = std::round(y);
  cairo_device_to_user(cr, &x, &y);
}

}  // namespace

struct TBandReport::TImpl {
  // Shared by every layout made for the report, so text measures the same everywhere.
  GObjectPtr<PangoContext> context;
};

// x and y are in band coordinates until Append adds the report's height to y.
struct TBandElement {
  virtual ~TBandElement() = default;
  virtual void Draw(cairo_t* cr) const = 0;
  double x = 0, y = 0;
};

namespace {

struct TextElement : TBandElement {
  // Laid out once in TBand::Text; Draw only shows it with its top left corner at (x, y).
  GObjectPtr<PangoLayout> layout;
  void Draw(cairo_t* cr) const override {
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
  }
};

// Paints `surface` with its top left corner at (x, y), `scale` report pixels per image
// pixel.
void PaintImage(cairo_t* cr, cairo_surface_t* surface, double x, double y, double scale,
                cairo_filter_t filter) {
  // save and restore keep the translation, scale and source from reaching the next element.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), filter);
  cairo_paint(cr);
  cairo_restore(cr);
}

// A raster image at (x, y), `scale` report pixels per image pixel.
struct PictureElement : TBandElement {
  SurfacePtr surface;
  double scale = 1;
  void Draw(cairo_t* cr) const override {
    PaintImage(cr, surface.get(), x, y, scale, CAIRO_FILTER_GOOD);
  }
};

// Each true module is one bar module. On raster outputs the module width is floored to whole
// device pixels, at least 1, and the narrower code is centred. Width 200 with 95 modules at scale
// 2 gives 2.105, floored to 2 report pixels, a total of 190 and left moved by 5.
struct BarsElement : TBandElement {
  std::vector<bool> modules;
  double width = 0, height = 0;
  void Draw(cairo_t* cr) const override {
    const double count = double(modules.size());
    double module = width / count;
    double left = x, top = y;
    if (const double scale = RasterScale(cr); scale > 0) {
      module = std::max(1.0, std::floor(module * scale)) / scale;
      left += (width - module * count) / 2;
      SnapToDevice(cr, left, top);
    }
    // One rectangle per run of bar modules.
    for (std::size_t i = 0; i < modules.size();) {
      std::size_t end = i;
      while (end < modules.size() && modules[end]) ++end;
      if (end > i)
        cairo_rectangle(cr, left + double(i) * module, top, double(end - i) * module, height);
      // `end` stops at a false module or at the end; skipping past it starts the next run, and a
      // false module at `i` adds no rectangle.
      i = end + 1;
    }
    // Every bar goes in one fill.
    cairo_fill(cr);
  }
};

// A QR code in a square box whose top left corner is (x, y), one image pixel per module.
struct QRCodeElement : TBandElement {
  SurfacePtr surface;
  int size = 1;  // modules per side
  double side = 0;
  void Draw(cairo_t* cr) const override {
    double module = side / size;
    double left = x, top = y;
    if (const double scale = RasterScale(cr); scale > 0) {
      module = std::max(1.0, std::floor(module * scale)) / scale;
      left += (side - module * size) / 2;
      top += (side - module * size) / 2;
      SnapToDevice(cr, left, top);
    }
    PaintImage(cr, surface.get(), left, top, module, CAIRO_FILTER_NEAREST);
  }
};

// A 1-pixel line centred half a pixel below `y`, so it covers the row from y to y + 1 on a pixel
// grid; a dotted line repeats 1 on and 2 off.
struct LineElement : TBandElement {
  double width = 0;
  TLineStyle style = TLineStyle::lsSolid;
  void Draw(cairo_t* cr) const override {
    cairo_save(cr);
    cairo_set_line_width(cr, 1);
    if (style == TLineStyle::lsDotted) {
      const double dash[] = {1, 2};
      cairo_set_dash(cr, dash, 2, 0);
    }
    cairo_move_to(cr, x, y + 0.5);
    cairo_line_to(cr, x + width, y + 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
};

}  // namespace

TBand::TBand(TBandReport& report) : fReport(report) {}
TBand::~TBand() = default;
TBand::TBand(TBand&&) noexcept = default;

// The band's height is the lowest bottom seen, so elements may be added in any order.
void TBand::Add(std::unique_ptr<TBandElement> element, double bottom) {
  fElements.push_back(std::move(element));
  fHeight = std::max(fHeight, bottom);
}

// Reserving can only grow the band, never shrink it.
void TBand::Reserve(double height) { fHeight = std::max(fHeight, height); }

// Returns the laid-out height. Empty text adds nothing and returns 0. Lines wrap between words,
// and between characters when a word alone is too wide.
double TBand::Text(double x, double y, double width, const std::string& text, const TFont& font,
                   TAlign align) {
  if (text.empty()) return 0;
  auto element = std::make_unique<TextElement>();
  element->x = x;
  element->y = y;
  element->layout.reset(pango_layout_new(fReport.fImpl->context.get()));
  PangoLayout* layout = element->layout.get();
  // Pango copies the description, so the temporary may die after this call.
  pango_layout_set_font_description(layout, Describe(font).get());
  pango_layout_set_width(layout, int(width * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, align == TAlign::taLeft     ? PANGO_ALIGN_LEFT
                                     : align == TAlign::taCenter ? PANGO_ALIGN_CENTER
                                                                 : PANGO_ALIGN_RIGHT);
  const std::string breakable = BreakLongWords(text);
  pango_layout_set_text(layout, breakable.data(), int(breakable.size()));
  int layout_width = 0, layout_height = 0;
  pango_layout_get_size(layout, &layout_width, &layout_height);
  const double height = double(layout_height) / PANGO_SCALE;
  Add(std::move(element), y + height);
  return height;
}

// Pixels are read as packed RGB, 3 bytes each. The scale never passes 1, so an image only shrinks
// and is centred in the box: 400 × 100 in a 200 × 80 box gives scale 0.5, hence 200 × 50, placed
// 15 down. The band grows by the full box.
void TBand::Picture(double x, double y, double width, double height, const TPicture& picture) {
  if (picture.Empty()) return;
  auto element = std::make_unique<PictureElement>();
  const std::uint8_t* rgb = picture.Pixels().data();
  const std::size_t stride = std::size_t(picture.Width()) * 3;
  element->surface = RgbImage(picture.Width(), picture.Height(), [&](int row, int column) {
    const std::uint8_t* p = rgb + std::size_t(row) * stride + std::size_t(column) * 3;
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  });
  element->scale =
      std::min({1.0, width / picture.Width(), height / picture.Height()});
  element->x = x + (width - picture.Width() * element->scale) / 2;
  element->y = y + (height - picture.Height() * element->scale) / 2;
  Add(std::move(element), y + height);
}

void TBand::Bars(double x, double y, double width, double height,
                 const std::vector<bool>& modules) {
  auto element = std::make_unique<BarsElement>();
  element->x = x;
  element->y = y;
  // The module list is copied into the element.
  element->modules = modules;
  element->width = width;
  element->height = height;
  Add(std::move(element), y + height);
}

void TBand::QRCode(double x, double y, double width, double height, const TQRCode& code) {
  // Scaled without smoothing, so modules stay sharp.
  auto element = std::make_unique<QRCodeElement>();
  element->size = code.Size();
  element->surface = RgbImage(element->size, element->size, [&](int row, int column) {
    return code.Dark(row, column) ? 0x000000u : 0xFFFFFFu;
  });
  // The square takes the smaller side and is centred in the box; the band still grows to the box's
  // bottom.
  element->side = std::min(width, height);
  element->x = x + (width - element->side) / 2;
  element->y = y + (height - element->side) / 2;
  Add(std::move(element), y + height);
}

// Spans the report's whole width from x 0, and adds one pixel of height at `y`.
void TBand::Line(double y, TLineStyle style) {
  auto element = std::make_unique<LineElement>();
  element->y = y;
  element->width = fReport.Width();
  element->style = style;
  Add(std::move(element), y + 1);
}

// Builds the shared context on cairo's default font map. A font map can hand back a nearby font
// under another family name, so each family is loaded at 9 px and its resolved name compared; a
// mismatch throws rather than silently changing the layout.
TBandReport::TBandReport(double width) : fImpl(std::make_unique<TImpl>()), fWidth(width) {
  PangoFontMap* fonts = pango_cairo_font_map_get_default();
  fImpl->context.reset(pango_font_map_create_context(fonts));
  // Unhinted metrics keep the layout the same at every output resolution.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(fImpl->context.get(), options);
  cairo_font_options_destroy(options);

  for (const char* family : {kArial, kCourierNew}) {
    TFont font{family, 9, false};
    GObjectPtr<PangoFont> loaded(
        pango_font_map_load_font(fonts, fImpl->context.get(), Describe(font).get()));
    FontDescriptionPtr found(loaded ? pango_font_describe(loaded.get()) : nullptr);
    const char* found_family = found ? pango_font_description_get_family(found.get()) : nullptr;
    if (!found_family || !base::SameText(found_family, family))
      throw base::EPdvException(std::string("Fonte não encontrada: ") + family);
  }
}

TBandReport::~TBandReport() = default;

// `band` is left empty with height 0, so it can be filled again. Its elements move down by the
// report's current height: a band appended when the report is 120 high puts an element at y 5 at
// 125.
void TBandReport::Append(TBand&& band) {
  for (auto& element : band.fElements) {
    element->y += fHeight;
    fElements.push_back(std::move(element));
  }
  fHeight += band.fHeight;
  band.fElements.clear();
  band.fHeight = 0;
}

// No width is set, so nothing wraps: the text's natural width, measured without BreakLongWords.
double TBandReport::TextWidth(const std::string& text, const TFont& font) const {
  GObjectPtr<PangoLayout> layout(pango_layout_new(fImpl->context.get()));
  pango_layout_set_font_description(layout.get(), Describe(font).get());
  pango_layout_set_text(layout.get(), text.data(), int(text.size()));
  int width = 0, height = 0;
  pango_layout_get_size(layout.get(), &width, &height);
  return double(width) / PANGO_SCALE;
}

void TBandReport::Draw(cairo_t* cr) const {
  // save and restore return the source and antialiasing to the caller's settings.
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Bars snap to whole device pixels on raster outputs.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (const auto& element : fElements) element->Draw(cr);
  cairo_restore(cr);
}

}  // namespace tarvik::receipt
