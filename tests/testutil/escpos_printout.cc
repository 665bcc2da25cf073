/*
 * Decodes the ESC/POS stream sent to the receipt printer into monochrome pieces and converts
 * monochrome images to and from PNG with cairo, so a printout can be compared dot by dot with a
 * PNG receipt. DecodeEscPos stacks raster bands until each cut; both PNG conversions treat a set
 * bit as black; DifferingDots counts differing bits.
 */
#include "testutil/escpos_printout.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <stdexcept>

namespace tarvik::testutil {
namespace {

using receipt::TMonochrome;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

[[noreturn]] void Bad(std::size_t at, const std::string& what) {
  throw std::runtime_error("ESC/POS byte " + std::to_string(at) + ": " + what);
}

struct PngSource {
  const std::string& bytes;
  std::size_t at = 0;
};

// Cairo read callback over an in-memory string; asking for more bytes than remain fails the read
// rather than returning part. at never exceeds the size, so the subtraction cannot wrap.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  if (source->bytes.size() - source->at < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(source->bytes.data() + source->at, length, data);
  source->at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

EscPosPrintout DecodeEscPos(const std::string& bytes) {
  EscPosPrintout printout;
  TMonochrome piece;
  // Reading past the end throws "command cut short", so each command's length is checked by
  // reading its last byte.
  auto byte = [&](std::size_t at) {
    if (at >= bytes.size()) Bad(at, "command cut short");
    return std::uint8_t(bytes[at]);
  };
  for (std::size_t at = 0; at < bytes.size();) {
    const std::uint8_t command = byte(at);
    // Every command needs at least two bytes, so a lone trailing byte is an error.
    const std::uint8_t next = byte(at + 1);
    if (command == 0x10 && next == 0x04) {
      byte(at + 2);
      ++printout.status_queries;
      at += 3;
    } else if (command == 0x1B && next == '@') {
      ++printout.initialisations;
      at += 2;
    } else if (command == 0x1D && next == 'v') {
      // GS v 0 with mode 0, then width in bytes and row count, both little-endian: xL 0x30 and xH
      // 0 give 48 bytes, 384 dots.
      if (byte(at + 2) != '0' || byte(at + 3) != 0) Bad(at, "raster mode other than 0");
      const int width = byte(at + 4) | byte(at + 5) << 8;
      const int rows = byte(at + 6) | byte(at + 7) << 8;
      // Bands stack into one piece and must keep the first band's width; Height 0 means no band
      // yet.
      if (piece.Height > 0 && width * 8 != piece.Width) Bad(at, "band of another width");
      const std::size_t size = std::size_t(width) * std::size_t(rows);
      // byte(at + 7) has already been read, so at + 8 is at most the size and the subtraction
      // cannot wrap.
      if (bytes.size() - at - 8 < size) Bad(at, "raster cut short");
      piece.Width = width * 8;
      piece.Height += rows;
      piece.Bits.insert(piece.Bits.end(), bytes.begin() + std::ptrdiff_t(at + 8),
                        bytes.begin() + std::ptrdiff_t(at + 8 + size));
      at += 8 + size;
    } else if (command == 0x1D && next == 'V') {
      // GS V 66 n takes four bytes; the piece is pushed even when empty, so a cut with no raster
      // adds a zero-size piece.
      if (byte(at + 2) != 66) Bad(at, "cut other than feed and partial cut");
      byte(at + 3);
      printout.pieces.push_back(std::move(piece));
      piece = TMonochrome();
      at += 4;
    } else {
      Bad(at, "unknown command");
    }
  }
  if (piece.Height > 0) Bad(bytes.size(), "raster without a cut");
  return printout;
}

TMonochrome MonochromeFromPng(const std::string& png) {
  PngSource source{png};
  // Cairo returns an error surface rather than null on bad data, so the status is what tells
  // failure.
  SurfacePtr surface(cairo_image_surface_create_from_png_stream(ReadPng, &source));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("not a PNG image");
  // Painting onto an RGB24 surface gives one 32-bit pixel per dot with red, green and blue in bits
  // 16-23, 8-15 and 0-7, whatever format the PNG had.
  SurfacePtr rgb(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                            cairo_image_surface_get_width(surface.get()),
                                            cairo_image_surface_get_height(surface.get())));
  cairo_t* cr = cairo_create(rgb.get());
  cairo_set_source_surface(cr, surface.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(rgb.get());

  TMonochrome image;
  image.Width = cairo_image_surface_get_width(rgb.get());
  image.Height = cairo_image_surface_get_height(rgb.get());
  const int row_bytes = image.BytesPerRow();
  // Width is raised to whole bytes; the padding bits stay 0, which reads as white.
  image.Width = row_bytes * 8;
  image.Bits.assign(std::size_t(row_bytes) * std::size_t(image.Height), 0);
  const unsigned char* data = cairo_image_surface_get_data(rgb.get());
  const int stride = cairo_image_surface_get_stride(rgb.get());
  const int width = cairo_image_surface_get_width(rgb.get());
  for (int y = 0; y < image.Height; ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < width; ++x) {
      const unsigned r = line[x] >> 16 & 0xFF, g = line[x] >> 8 & 0xFF, b = line[x] & 0xFF;
      // Weighted luma below 128 is black: grey 127 is black, grey 128 white. Bits are most
      // significant first, so x 0 sets 0x80 of byte 0 and x 9 sets 0x40 of byte 1.
      if ((r * 299 + g * 587 + b * 114) / 1000 < 128)
        image.Bits[std::size_t(y * row_bytes + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    }
  }
  return image;
}

void WriteMonochromePng(const TMonochrome& image, const std::filesystem::path& file) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.Width, image.Height));
  // Flushed before writing pixels directly and marked dirty afterwards, as cairo needs for direct
  // access.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.Height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < image.Width; ++x) line[x] = image.Black(x, y) ? 0x000000u : 0xFFFFFFu;
  }
  cairo_surface_mark_dirty(surface.get());
  if (cairo_surface_write_to_png(surface.get(), file.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + file.string());
}

// Different sizes count every dot of the larger bounds, e.g. 384x10 against 376x12 gives 384*12 =
// 4608; equal sizes count the set bits of each byte's XOR, padding bits included.
long DifferingDots(const TMonochrome& a, const TMonochrome& b) {
  if (a.Width != b.Width || a.Height != b.Height)
    return long(std::max(a.Width, b.Width)) * std::max(a.Height, b.Height);
  long differing = 0;
  for (std::size_t i = 0; i < a.Bits.size(); ++i)
    differing += std::popcount(std::uint8_t(a.Bits[i] ^ b.Bits[i]));
  return differing;
}

}  // namespace tarvik::testutil
