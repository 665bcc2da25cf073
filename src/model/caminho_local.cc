/*
 * Maps a Windows UNC path to a local one. Configured share prefixes are tried first, and the
 * longest whole-component match wins. Next comes this computer's share named after the
 * installation root's folder. Any path left unmatched only has its separators turned.
 */
#include "model/caminho_local.h"

#include <algorithm>

#include "base/text.h"

namespace tarvik::model {
namespace {

std::string com_barras(std::string_view caminho) {
  std::string local(caminho);
  std::replace(local.begin(), local.end(), '\\', '/');
  return local;
}

// The rest of `caminho` after `prefixo` when it ends there or at a "\"; npos otherwise.
size_t resto_apos(std::string_view caminho, std::string_view prefixo) {
  while (!prefixo.empty() && prefixo.back() == '\\') prefixo.remove_suffix(1);
  if (caminho.size() < prefixo.size() ||
      !base::SameText(caminho.substr(0, prefixo.size()), prefixo))
    return std::string_view::npos;
  // A match must end at a component boundary, so the prefix \\S\ZEL matches \\S\ZEL\x but not
  // \\S\ZELOSO\x.
  if (caminho.size() > prefixo.size() && caminho[prefixo.size()] != '\\')
    return std::string_view::npos;
  return prefixo.size();
}

std::filesystem::path juntar(const std::filesystem::path& pasta, std::string_view resto) {
  std::string relativo = com_barras(resto);
  while (!relativo.empty() && relativo.front() == '/') relativo.erase(0, 1);
  // A path that names the share itself yields the mapped folder, with no trailing part.
  return relativo.empty() ? pasta : pasta / relativo;
}

}  // namespace

std::filesystem::path CaminhoLocal(const std::string& caminho, const TCompartilhamentos& shares) {
  // Only paths that begin with two backslashes are treated as UNC.
  if (caminho.rfind("\\\\", 0) != 0) return com_barras(caminho);
  size_t melhor = 0;
  std::filesystem::path pasta;
  for (const auto& [unc, local] : shares.Mapeamentos) {
    size_t fim = resto_apos(caminho, unc);
    // The comparison is strict, so of two keys with equal length the first in the map's order is
    // kept.
    if (fim != std::string_view::npos && fim > melhor) {
      melhor = fim;
      pasta = local;
    }
  }
  if (melhor == 0 && !shares.RaizInstalacao.empty()) {
    std::string raiz =
        "\\\\" + shares.Computador + "\\" + shares.RaizInstalacao.filename().string();
    melhor = resto_apos(caminho, raiz);
    if (melhor == std::string_view::npos) return com_barras(caminho);
    pasta = shares.RaizInstalacao;
  }
  if (melhor == 0) return com_barras(caminho);
  return juntar(pasta, std::string_view(caminho).substr(melhor));
}

}  // namespace tarvik::model
