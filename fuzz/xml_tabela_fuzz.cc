// The scanner's element table against its text search on arbitrary bytes: the CF-e
// and NFC-e readers must read the same document (or raise the same error) either way.
// Any difference is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/code_page.h"
#include "base/exceptions.h"
#include "cfe/cfe_json.h"
#include "cfe/cfe_reader.h"
#include "nfe/nfe_reader.h"
#include "nfe/nfe_writer.h"

namespace {

// What `Leitor` read from `texto` as text (by `escrever`), or the error it raised.
template <class Documento, class Leitor, class Escrever>
std::string ler(const std::string& texto, bool tabela, Escrever escrever) {
  Documento documento;
  Leitor leitor(documento);
  leitor.Scanner.UsarTabela = tabela;
  leitor.Scanner.SetArquivo(texto);
  try {
    leitor.LerXml();
  } catch (const tarvik::base::EConvertError& e) {
    return std::string("erro: ") + e.what();
  }
  return escrever(documento);
}

std::string ler_cfe(const std::string& texto, bool tabela) {
  using namespace tarvik::cfe;
  return ler<TCFe, TCFeR>(texto, tabela, [](const TCFe& cfe) {
    return CFeToJson(cfe).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  });
}

std::string ler_nfe(const std::string& texto, bool tabela) {
  using namespace tarvik::nfe;
  return ler<TNFe, TNFeR>(texto, tabela, [](const TNFe& nfe) { return GerarXmlNFe(nfe); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // UTF-8, as the documents hand the readers their text.
  std::string texto =
      tarvik::base::DecodeUtf8OrAnsi(std::string_view(reinterpret_cast<const char*>(data), size));
  if (ler_cfe(texto, true) != ler_cfe(texto, false)) __builtin_trap();
  if (ler_nfe(texto, true) != ler_nfe(texto, false)) __builtin_trap();
  return 0;
}
