// The official schemas of the messages the stand-in receives, loaded once at start.
#pragma once

#include <libxml/tree.h>

#include <filesystem>
#include <map>
#include <string>

namespace autorizador {

struct TValidacao {
  bool valido = true;
  bool erroNaNota = false;  // an error lies inside an NFe element (225 rather than 215)
  std::string erro;         // the first error, for the log
};

class TEsquemas {
 public:
  // Loads enviNFe, consSitNFe, consStatServ, envEventoCancNFe and inutNFe from `pasta`
  // (the loadable set); throws std::runtime_error when one fails to load.
  explicit TEsquemas(const std::filesystem::path& pasta);
  ~TEsquemas();
  TEsquemas(const TEsquemas&) = delete;
  TEsquemas& operator=(const TEsquemas&) = delete;

  // `mensagem` names the root: "enviNFe", "consSitNFe", ...
  TValidacao Validar(const std::string& mensagem, xmlDoc* doc) const;

 private:
  std::map<std::string, void*> esquemas_;  // xmlSchemaPtr by message name
};

}  // namespace autorizador
