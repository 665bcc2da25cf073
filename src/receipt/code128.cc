/*
 * Encodes text as Code 128 with zint and turns the symbol's vector rendering back into one boolean
 * per module. The unique_ptr deleter frees the zint symbol on every path, the thrown errors
 * included.
 */
#include "receipt/code128.h"

#include <zint.h>

#include <cmath>
#include <memory>

#include "base/exceptions.h"

namespace tarvik::receipt {
namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

}  // namespace

std::vector<bool> Code128(const std::string& text) {
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) throw std::bad_alloc();
  symbol->symbology = BARCODE_CODE128;
  symbol->show_hrt = 0;
  symbol->input_mode = DATA_MODE;
  int status = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                               int(text.size()));
  // Rendering runs only when encoding did not fail; warnings below ZINT_ERROR pass, and an error
  // from either step is raised with zint's message.
  if (status < ZINT_ERROR) status = ZBarcode_Buffer_Vector(symbol.get(), 0);
  if (status >= ZINT_ERROR)
    throw base::EPdvException(std::string("Falha ao gerar código de barras: ") + symbol->errtxt);

  // The vector form draws each bar as a rectangle; one module is the symbol's width in
  // modules over the vector's width.
  const zint_vector* vector = symbol->vector;
  // The vector's width is in drawing units and the symbol's width in modules; 200 units over 100
  // modules gives 2 units a module.
  const double module = vector->width / symbol->width;
  std::vector<bool> modules(std::size_t(symbol->width), false);
  for (const zint_vector_rect* rect = vector->rectangles; rect; rect = rect->next) {
    // Rounding maps each rectangle's x and width back to whole modules. The index is capped at the
    // module count, so no rectangle writes past the vector's end.
    const int first = int(std::lround(rect->x / module));
    const int count = int(std::lround(rect->width / module));
    for (int i = first; i < first + count && i < symbol->width; ++i) modules[std::size_t(i)] = true;
  }
  return modules;
}

}  // namespace tarvik::receipt
