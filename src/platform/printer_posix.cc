// Printers are CUPS destinations.
#include <cups/cups.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/printer.h"

namespace tarvik::platform {
namespace {

// cupsGetNamedDest returns a single destination, so it is freed as a list of one.
struct DestDeleter {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

struct Options {
  int count = 0;
  cups_option_t* values = nullptr;
  ~Options() { cupsFreeOptions(count, values); }
  // cupsAddOption may reallocate `values` and returns the new count. Both must be kept so the
  // destructor frees the right list.
  void Add(const char* name, const std::string& value) {
    count = cupsAddOption(name, value.c_str(), count, &values);
  }
};

// Appends cupsLastErrorString, the text of the latest CUPS failure, to the printer name and the
// failed step.
[[noreturn]] void Fail(const std::string& printer, const char* what) {
  throw std::runtime_error("Erro de impressão em \"" + printer + "\": " + what + ": " +
                           cupsLastErrorString());
}

}  // namespace

std::optional<std::string> FindPrinter(const std::string& printer) {
  std::unique_ptr<cups_dest_t, DestDeleter> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.empty() ? nullptr : printer.c_str(), nullptr));
  if (!dest) return std::nullopt;
  return std::string(dest->name);
}

void PrintPDF(const std::string& printer, const std::string& title, const std::string& pdf,
              const TPaperSize& paper, int copies) {
  std::unique_ptr<cups_dest_t, DestDeleter> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.empty() ? nullptr : printer.c_str(), nullptr));
  if (!dest) {
    if (printer.empty())
      throw std::runtime_error("Nenhuma impressora padrão definida: " +
                               std::string(cupsLastErrorString()));
    throw std::runtime_error("Impressora \"" + printer + "\" não encontrada");
  }
  // The resolved name is copied out, so the job calls use it even when the default printer was
  // asked for.
  const std::string name = dest->name;
  Options options;
  if (copies > 1) options.Add(CUPS_COPIES, std::to_string(copies));
  // A roll printer cuts the page where the content ends.
  char media[64];
  // Sizes round up to whole millimetres: 79.2 by 120.01 gives "Custom.80x121mm".
  std::snprintf(media, sizeof media, "Custom.%.0fx%.0fmm", std::ceil(paper.WidthMm),
                std::ceil(paper.HeightMm));
  options.Add(CUPS_MEDIA, media);

  const int job =
      cupsCreateJob(CUPS_HTTP_DEFAULT, name.c_str(), title.c_str(), options.count, options.values);
  if (job == 0) Fail(name, "trabalho recusado");
  // The final 1 marks this as the job's last document.
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
      HTTP_STATUS_CONTINUE) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), job, 0);
    Fail(name, "documento recusado");
  }
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE) {
    // The open document request is finished before the job is cancelled.
    cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), job, 0);
    Fail(name, "falha ao enviar o documento");
  }
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str()) != IPP_STATUS_OK)
    Fail(name, "falha ao concluir o trabalho");
}

}  // namespace tarvik::platform
