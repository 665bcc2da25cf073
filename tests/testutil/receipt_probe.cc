/*
 * Inspects rendered receipts with outside tools: pdftotext for their text, pdftoppm and zbarimg
 * for their barcodes. CollapseBlanks normalizes both the extracted text and the expected snippets,
 * so FirstMissingInOrder matches them across line wraps. WaitForPrintedTitle polls the CUPS PDF
 * folder until a matching job decodes to at least one symbol.
 */
#include "testutil/receipt_probe.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "receipt/extrato_formats.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::testutil {
namespace {

void Run(const std::string& program, const std::vector<std::string>& args,
         std::string* output = nullptr) {
  // Runs in the temporary folder; any non-zero status throws with the tool's output.
  const CommandResult result = RunCommand(program, args, std::filesystem::temp_directory_path());
  if (result.status != 0)
    throw std::runtime_error(program + " failed (" + std::to_string(result.status) +
                             "): " + result.output);
  if (output) *output = result.output;
}

}  // namespace

std::string CollapseBlanks(const std::string& text) {
  std::string result;
  for (char c : text) {
    // Leading blanks are dropped and each run becomes one space, e.g. "  a \n\f b " gives "a b".
    if (std::isspace(static_cast<unsigned char>(c)) || c == '\f') {
      if (!result.empty() && result.back() != ' ') result += ' ';
    } else {
      result += c;
    }
  }
  if (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

std::string PdfText(const std::filesystem::path& pdf) {
  std::filesystem::path text = pdf;
  text += ".txt";
  // The text file is written beside the PDF with ".txt" appended, e.g. x.pdf gives x.pdf.txt.
  Run("/usr/bin/pdftotext", {"-layout", "-enc", "UTF-8", pdf.string(), text.string()});
  return CollapseBlanks(read_file(text));
}

std::filesystem::path PdfToPng(const std::filesystem::path& pdf, int dpi) {
  std::filesystem::path root = pdf;
  // With -singlefile pdftoppm writes <root>.png for the first page only, e.g. x.pdf gives x.png.
  root.replace_extension();
  Run("/usr/bin/pdftoppm",
      {"-r", std::to_string(dpi), "-png", "-singlefile", pdf.string(), root.string()});
  root += ".png";
  return root;
}

std::set<std::string> DecodeSymbols(const std::filesystem::path& image) {
  // The exit status is not checked, so an image without symbols yields an empty set.
  const CommandResult result = RunCommand("/usr/bin/zbarimg", {"-q", image.string()},
                                          std::filesystem::temp_directory_path());
  std::set<std::string> symbols;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("QR-Code:") || line.starts_with("CODE-128:")) symbols.insert(line);
  return symbols;
}

std::string FirstMissingInOrder(const std::string& haystack,
                                const std::vector<std::string>& texts) {
  std::size_t from = 0;
  for (const std::string& text : texts) {
    const std::size_t at = haystack.find(CollapseBlanks(text), from);
    if (at == std::string::npos) return text;
    // Searching from at + 1 lets the next text start inside the current match, not only after its
    // end.
    from = at + 1;
  }
  return "";
}

std::set<std::string> WaitForPrintedSymbols(const std::string& key) {
  return WaitForPrintedTitle("CFe-" + receipt::FormatarChave(key, '_'));
}

std::set<std::string> WaitForPrintedTitle(const std::string& title) {
  const std::filesystem::path folder = std::getenv("TARVIK_CUPS_PDF_DIR");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(title) || !name.ends_with(".pdf")) continue;
      // A PDF that fails to convert or decode is tried again on the next pass, every 250 ms for up
      // to a minute.
      try {
        std::set<std::string> symbols = DecodeSymbols(PdfToPng(entry.path(), 300));
        if (!symbols.empty()) return symbols;
      } catch (const std::exception&) {
        // Still being written.
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return {};
}

}  // namespace tarvik::testutil
