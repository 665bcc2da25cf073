// A device answer as `tarvik-tool sat` shows it: the shared fields with the meanings
// of their codes, then what the command's answer carries (the status's 23 fields by
// name, a coupon's key). As lines of "name: value" for people, or as JSON for scripts.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tarvik::sat {
class TPdvSAT;
}

namespace tarvik::tool {

// `comando` is the command's name; `arquivo` the file the command wrote, if any.
std::string RespostaEmTexto(sat::TPdvSAT& pdv, const std::string& comando,
                            const std::string& arquivo);
nlohmann::ordered_json RespostaEmJson(sat::TPdvSAT& pdv, const std::string& comando,
                                      const std::string& arquivo);

// True for an answer whose code says the command did what it was asked.
bool RespostaDeSucesso(int codigoDeRetorno);

}  // namespace tarvik::tool
