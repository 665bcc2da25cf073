/*
 * Renders a laid-out band report with cairo as PDF, PNG or a 1-bit image for ESC/POS. Report
 * pixels are 96 per inch: PDF output scales them to 72-per-inch points and images scale them by
 * dpi/96. Paginate works out the page height, the report height per page and the page count.
 * DrawPage clips to the box inside the margins and shifts the report up by one content height per
 * page. Check turns any cairo failure into EPdvException.
 */
#include "receipt/report_output.h"

#include <cairo-pdf.h>

#include <cmath>
#include <memory>

#include "base/exceptions.h"

namespace tarvik::receipt {
namespace {

// 96 report pixels make 72 PDF points, so a 302-pixel width is 226.5 points.
constexpr double kPointsPerPixel = 72.0 / 96.0;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// The stream callback for the PDF and PNG writers: the closure is the std::string that collects
// the output.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void Check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw base::EPdvException(std::string(what) + ": " + cairo_status_to_string(status));
}

// Page height in report pixels and page count.
struct Pages {
  double height;
  double content;  // report height drawn on each page
  int count;
};

// A continuous roll gets a single page as tall as the report plus the top and bottom margins,
// rounded up. Otherwise each page holds its height minus the margins, never less than 1 pixel so
// the division below stays defined. At least one page is made, even for an empty report: content
// 1000 and a 2500-pixel report give 3 pages.
Pages Paginate(const TBandReport& report, const TPaper& paper) {
  const double margins = (paper.MargemSuperior + paper.MargemInferior) * kPixelsPerMm;
  if (paper.Continuo) return {std::ceil(report.Height() + margins), report.Height(), 1};
  const double height = paper.HeightMm * kPixelsPerMm;
  const double content = std::max(1.0, height - margins);
  return {height, content, std::max(1, int(std::ceil(report.Height() / content)))};
}

// Draws page `page` on `cr`, whose user space is in report pixels.
void DrawPage(cairo_t* cr, const TBandReport& report, const TPaper& paper, const Pages& pages,
              int page) {
  cairo_save(cr);
  const double left = paper.MargemEsquerda * kPixelsPerMm;
  const double top = paper.MargemSuperior * kPixelsPerMm;
  cairo_rectangle(cr, left, top, report.Width(), pages.content);
  // The clip keeps content from the neighbouring pages out of this page's margins.
  cairo_clip(cr);
  // Page n shifts the report up by n content heights, so its slice starts right under the top
  // margin.
  cairo_translate(cr, left, top - page * pages.content);
  report.Draw(cr);
  cairo_restore(cr);
}

// The first (for a continuous roll, the only) page on a white RGB image.
SurfacePtr RenderImage(const TBandReport& report, const TPaper& paper, double dpi) {
  const Pages pages = Paginate(report, paper);
  // At 203 dpi the scale is about 2.11 image pixels per report pixel.
  const double scale = dpi / 96;
  // The width is the whole paper, margins included; the height is the page height, which on a roll
  // is the whole receipt.
  SurfacePtr surface(cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, int(std::ceil(paper.WidthMm * kPixelsPerMm * scale)),
      int(std::ceil(pages.height * scale))));
  Check(cairo_surface_status(surface.get()), "Falha ao criar a imagem");
  ContextPtr cr(cairo_create(surface.get()));
  // cairo starts a new image zeroed, which reads as black in RGB24; painting white first keeps
  // every undrawn area white.
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), scale, scale);
  DrawPage(cr.get(), report, paper, pages, 0);
  Check(cairo_status(cr.get()), "Falha ao desenhar a imagem");
  return surface;
}

}  // namespace

double PrintableWidth(const TPaper& paper) {
  // The width the bands may use: the paper width minus the left and right margins, in report
  // pixels.
  return (paper.WidthMm - paper.MargemEsquerda - paper.MargemDireita) * kPixelsPerMm;
}

double PageHeightMm(const TBandReport& report, const TPaper& paper) {
  // Returns the first page's height in millimetres, so for a roll it follows the report's length.
  return Paginate(report, paper).height / kPixelsPerMm;
}

std::string RenderPDF(const TBandReport& report, const TPaper& paper, const std::string& title) {
  const Pages pages = Paginate(report, paper);
  const double width = paper.WidthMm * kPixelsPerMm;
  std::string pdf;
  {
    SurfacePtr surface(cairo_pdf_surface_create_for_stream(
        AppendToString, &pdf, width * kPointsPerPixel, pages.height * kPointsPerPixel));
    Check(cairo_surface_status(surface.get()), "Falha ao criar o PDF");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "tarvik");
    ContextPtr cr(cairo_create(surface.get()));
    // After this scaling, drawing units are report pixels, as DrawPage expects.
    cairo_scale(cr.get(), kPointsPerPixel, kPointsPerPixel);
    for (int page = 0; page < pages.count; ++page) {
      DrawPage(cr.get(), report, paper, pages, page);
      cairo_show_page(cr.get());
    }
    Check(cairo_status(cr.get()), "Falha ao desenhar o PDF");
    // finish writes the rest of the document through AppendToString; write errors only show in the
    // status checked afterwards.
    cairo_surface_finish(surface.get());
    Check(cairo_surface_status(surface.get()), "Falha ao gravar o PDF");
  }
  return pdf;
}

std::string RenderPNG(const TBandReport& report, const TPaper& paper, double dpi) {
  const SurfacePtr surface = RenderImage(report, paper, dpi);
  std::string png;
  Check(cairo_surface_write_to_png_stream(surface.get(), AppendToString, &png),
        "Falha ao gravar a imagem");
  return png;
}

TMonochrome RenderMonochrome(const TBandReport& report, const TPaper& paper, double dpi) {
  const SurfacePtr surface = RenderImage(report, paper, dpi);
  // Flush pending drawing before reading the surface's bytes directly.
  cairo_surface_flush(surface.get());
  TMonochrome image;
  image.Width = cairo_image_surface_get_width(surface.get());
  image.Height = cairo_image_surface_get_height(surface.get());
  const std::size_t row_bytes = std::size_t(image.BytesPerRow());
  // Every bit starts at zero (white); only dark pixels get set below.
  image.Bits.assign(row_bytes * std::size_t(image.Height), 0);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.Height; ++y) {
    // Rows are stride bytes apart, which can be more than 4 × width, so each row is found from the
    // stride.
    const auto* line = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    std::uint8_t* bits = image.Bits.data() + std::size_t(y) * row_bytes;
    for (int x = 0; x < image.Width; ++x) {
      const std::uint32_t pixel = line[x];
      // An RGB24 pixel holds red in bits 16–23, green in 8–15 and blue in 0–7, weighted
      // 299/587/114 per thousand. Pure red gives 76 and is dark; white gives 255 and stays white.
      const unsigned luminance =
          ((pixel >> 16 & 0xFF) * 299 + (pixel >> 8 & 0xFF) * 587 + (pixel & 0xFF) * 114) / 1000;
      // The most significant bit is the leftmost pixel: x = 0 sets 0x80 of byte 0, and x = 9 sets
      // 0x40 of byte 1.
      if (luminance < 128) bits[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
  }
  return image;
}

}  // namespace tarvik::receipt
