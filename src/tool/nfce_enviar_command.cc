// tarvik-tool nfce enviar ARQUIVO [--ini PASTA]: sends a signed NFC-e to the authority's
// URLAutorizacao with the [NFCe] settings of PASTA/DudezeRuduz.ini (default: the current
// folder), prints the protocol and, when authorized, writes the nfeProc beside the file.
#include <cstdio>
#include <filesystem>

#include "base/file_util.h"
#include "base/ini_file.h"
#include "model/config_nfce.h"
#include "nfe/cliente_autoridade.h"
#include "tool/command.h"

namespace tarvik::tool {

namespace fs = std::filesystem;

int RunNfceEnviar(const Args& args) {
  std::string arquivo;
  fs::path pasta = ".";
  for (size_t i = 0; i < args.size(); ++i) {
    // A flag without its value, a second file or any unknown option falls to the else and is wrong
    // usage.
    if (args[i] == "--ini" && i + 1 < args.size())
      pasta = args[++i];
    else if (arquivo.empty() && args[i].rfind("--", 0) != 0)
      arquivo = args[i];
    else
      return kBadUsage;
  }
  if (arquivo.empty()) return kBadUsage;
  model::TConfigNfce config =
      model::LerConfigNfce(base::IniFile::LoadOrEmpty(pasta / "DudezeRuduz.ini"));
  // Relative paths in the settings are anchored to PASTA, not to the folder the tool runs in.
  model::AncorarCaminhos(config, pasta);
  const std::string nfe = base::ReadWholeFile(arquivo);

  nfe::TClienteAutoridade cliente(config);
  auto resultado = cliente.Autorizar(nfe);
  if (!resultado.Ok()) {
    std::fprintf(stderr, "%s: %s\n", nfe::TextoDesfecho(resultado.desfecho),
                 resultado.erro.c_str());
    // When the outcome is uncertain, the user is told to query the key before resending or using
    // another number.
    if (resultado.desfecho == nfe::TDesfecho::Incerta)
      std::fprintf(stderr, "consulte a chave antes de reenviar ou de usar outro número\n");
    return 1;
  }
  const nfe::TRetEnviNFe& ret = resultado.retorno.ret;
  // Without a protNFe, only the batch-level status is printed, and the exit is 1.
  if (!ret.protNFe) {
    std::printf("cStat: %d\nxMotivo: %s\n", ret.cStat, ret.xMotivo.c_str());
    return 1;
  }
  const nfe::TProtNFe& prot = *ret.protNFe;
  std::printf("chNFe: %s\ncStat: %d\nxMotivo: %s\n", prot.chNFe.c_str(), prot.cStat,
              prot.xMotivo.c_str());
  if (!prot.nProt.empty()) std::printf("nProt: %s\n", prot.nProt.c_str());
  std::printf("dhRecbto: %s\n", prot.dhRecbto.c_str());
  // The protocol is printed even for a rejection; without an nfeProc to write, the exit is 1.
  if (resultado.retorno.nfeProc.empty()) return 1;
  fs::path destino = arquivo;
  // For example, notas/123.xml becomes notas/123-nfeProc.xml in the same folder.
  destino.replace_filename(destino.stem().string() + "-nfeProc.xml");
  base::WriteFileAtomic(destino, resultado.retorno.nfeProc);
  std::printf("nfeProc: %s\n", destino.string().c_str());
  return 0;
}

}  // namespace tarvik::tool
