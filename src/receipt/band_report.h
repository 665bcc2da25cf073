// A small band report: bands of text boxes, pictures, bar codes, QR codes and lines,
// stacked top to bottom on one continuous page. Units are report pixels (1/96 inch);
// the origin is the top left corner of the printable area.
#pragma once

#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;  // as cairo.h declares it

namespace tarvik::receipt {

class TPicture;
class TQRCode;

// The metric twins of Arial and Courier New.
inline constexpr const char* kArial = "Liberation Sans";
inline constexpr const char* kCourierNew = "Liberation Mono";

struct TFont {
  const char* Family = kArial;
  double Pixels = 9;  // character height
  bool Bold = false;
};

enum class TAlign { taLeft, taCenter, taRight };
enum class TLineStyle { lsSolid, lsDotted };

class TBandReport;
struct TBandElement;  // a drawable piece, defined where it is drawn

// One band: elements placed relative to the band's top. Its height is the bottom of its
// lowest element or the height reserved with Reserve, whichever is larger.
class TBand {
 public:
  explicit TBand(TBandReport& report);
  ~TBand();
  TBand(TBand&&) noexcept;
  TBand& operator=(TBand&&) = delete;

  // A text box `width` wide at (x, y): "\n" breaks lines, long lines wrap at word (or,
  // for a word longer than the box, character) boundaries, so the box grows downward
  // and nothing is cut. Returns the box's height; an empty text takes no room.
  double Text(double x, double y, double width, const std::string& text, const TFont& font,
              TAlign align);
  // The picture centred in the box, shrunk to fit when larger, never stretched.
  void Picture(double x, double y, double width, double height, const TPicture& picture);
  // Bar code modules spread over the box (true is a bar).
  void Bars(double x, double y, double width, double height, const std::vector<bool>& modules);
  // A QR code scaled to fit the box, centred.
  void QRCode(double x, double y, double width, double height, const TQRCode& code);
  // A horizontal line over the report's width.
  void Line(double y, TLineStyle style);
  void Reserve(double height);

  double Height() const { return fHeight; }

 private:
  friend class TBandReport;
  void Add(std::unique_ptr<TBandElement> element, double bottom);

  TBandReport& fReport;
  std::vector<std::unique_ptr<TBandElement>> fElements;
  double fHeight = 0;
};

class TBandReport {
 public:
  // `width` is the printable width. Raises an error when a font family is missing.
  explicit TBandReport(double width);
  ~TBandReport();
  TBandReport(const TBandReport&) = delete;
  TBandReport& operator=(const TBandReport&) = delete;

  double Width() const { return fWidth; }
  double Height() const { return fHeight; }

  // Appends the band below the previous ones.
  void Append(TBand&& band);
  // Appends blank space.
  void Space(double height) { fHeight += height; }

  // Width of `text` set on one line in `font`.
  double TextWidth(const std::string& text, const TFont& font) const;

  // Draws the report at the origin of `cr`'s user space, one unit per report pixel.
  void Draw(cairo_t* cr) const;

 private:
  friend class TBand;
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
  double fWidth;
  double fHeight = 0;
  std::vector<std::unique_ptr<TBandElement>> fElements;
};

}  // namespace tarvik::receipt
