#include "sat/driver_dinamico.h"

#include <filesystem>
#include <vector>

#include "sat/erro.h"

namespace tarvik::sat {
namespace {

const char* const kExportNames[] = {
    "AssociarAssinatura", "AtivarSAT", "AtualizarSoftwareSAT", "BloquearSAT",
    "CancelarUltimaVenda", "ComunicarCertificadoICPBRASIL", "ConfigurarInterfaceDeRede",
    "ConsultarNumeroSessao", "ConsultarSAT", "ConsultarStatusOperacional", "DesbloquearSAT",
    "EnviarDadosVenda", "ExtrairLogs", "TesteFimAFim", "TrocarCodigoDeAtivacao",
    "ConsultarUltimaSessaoFiscal"};
static_assert(std::size(kExportNames) == TPdvSATDinamico::kExportCount);

// The library takes writable C strings; it gets a private copy of each text.
class CText {
 public:
  explicit CText(const std::string& text) : bytes_(text.begin(), text.end()) { bytes_.push_back('\0'); }
  char* get() { return bytes_.data(); }

 private:
  std::vector<char> bytes_;
};

bool HasFolder(const std::string& path) { return path.find('/') != std::string::npos; }

}  // namespace

const char* TPdvSATDinamico::ExportName(Export e) { return kExportNames[e]; }

TPdvSATDinamico::~TPdvSATDinamico() { UnLoadDLLFunctions(); }

void* TPdvSATDinamico::FunctionDetectLibSAT(Export e) {
  if (!library_) {
    if (HasFolder(nome_dll_) && !std::filesystem::exists(nome_dll_))
      throw EPdvSATErro("Arquivo não encontrado: " + nome_dll_);
    library_ = platform::DynamicLibrary::Open(nome_dll_, nullptr);
  }
  return library_ ? library_->Symbol(kExportNames[e]) : nullptr;
}

void TPdvSATDinamico::LoadDLLFunctions(const std::string& nome_dll) {
  if (nome_dll != nome_dll_) UnLoadDLLFunctions();
  nome_dll_ = nome_dll;
  try {
    for (int i = 0; i < kExportCount; ++i) {
      auto e = static_cast<Export>(i);
      if (!entries_[e]) entries_[e] = FunctionDetectLibSAT(e);
      if (!entries_[e] && e != kConsultarUltimaSessaoFiscal) Entry(e);
    }
  } catch (...) {
    UnLoadDLLFunctions();
    throw;
  }
}

void TPdvSATDinamico::UnLoadDLLFunctions() {
  entries_.fill(nullptr);
  library_.reset();
}

void* TPdvSATDinamico::Entry(Export e) const {
  if (!entries_[e])
    throw EPdvSATErro("Erro ao carregar a função: " + std::string(kExportNames[e]) +
                      " na Biblioteca: " + nome_dll_);
  return entries_[e];
}

// Texts are handed over as private C strings; the answer is copied at once and
// never freed here: the library owns it.
template <typename... Args>
std::string TPdvSATDinamico::Call(Export e, Args... args) const {
  using Function = const char* (*)(Args...);
  auto function = reinterpret_cast<Function>(Entry(e));
  const char* answer = function(args...);
  return answer ? std::string(answer) : std::string();
}

std::string TPdvSATDinamico::AssociarAssinatura(int s, const std::string& cod,
                                                const std::string& CNPJvalue,
                                                const std::string& assinaturaCNPJs) {
  CText c(cod), v(CNPJvalue), a(assinaturaCNPJs);
  return Call(kAssociarAssinatura, s, c.get(), v.get(), a.get());
}
std::string TPdvSATDinamico::AtivarSAT(int s, int subComando, const std::string& cod,
                                       const std::string& CNPJ, int cUF) {
  CText c(cod), n(CNPJ);
  return Call(kAtivarSAT, s, subComando, c.get(), n.get(), cUF);
}
std::string TPdvSATDinamico::AtualizarSoftwareSAT(int s, const std::string& cod) {
  CText c(cod);
  return Call(kAtualizarSoftwareSAT, s, c.get());
}
std::string TPdvSATDinamico::BloquearSAT(int s, const std::string& cod) {
  CText c(cod);
  return Call(kBloquearSAT, s, c.get());
}
std::string TPdvSATDinamico::CancelarUltimaVenda(int s, const std::string& cod,
                                                 const std::string& chave,
                                                 const std::string& dadosCancelamento) {
  CText c(cod), k(chave), d(dadosCancelamento);
  return Call(kCancelarUltimaVenda, s, c.get(), k.get(), d.get());
}
std::string TPdvSATDinamico::ComunicarCertificadoICPBRASIL(int s, const std::string& cod,
                                                           const std::string& certificado) {
  CText c(cod), d(certificado);
  return Call(kComunicarCertificadoICPBRASIL, s, c.get(), d.get());
}
std::string TPdvSATDinamico::ConfigurarInterfaceDeRede(int s, const std::string& cod,
                                                       const std::string& dadosConfiguracao) {
  CText c(cod), d(dadosConfiguracao);
  return Call(kConfigurarInterfaceDeRede, s, c.get(), d.get());
}
std::string TPdvSATDinamico::ConsultarNumeroSessao(int s, const std::string& cod,
                                                   int cNumeroDeSessao) {
  CText c(cod);
  return Call(kConsultarNumeroSessao, s, c.get(), cNumeroDeSessao);
}
std::string TPdvSATDinamico::ConsultarSAT(int s) { return Call(kConsultarSAT, s); }
std::string TPdvSATDinamico::ConsultarStatusOperacional(int s, const std::string& cod) {
  CText c(cod);
  return Call(kConsultarStatusOperacional, s, c.get());
}
std::string TPdvSATDinamico::ConsultarUltimaSessaoFiscal(int s, const std::string& cod) {
  CText c(cod);
  return Call(kConsultarUltimaSessaoFiscal, s, c.get());
}
std::string TPdvSATDinamico::DesbloquearSAT(int s, const std::string& cod) {
  CText c(cod);
  return Call(kDesbloquearSAT, s, c.get());
}
std::string TPdvSATDinamico::EnviarDadosVenda(int s, const std::string& cod,
                                              const std::string& dadosVenda) {
  CText c(cod), d(dadosVenda);
  return Call(kEnviarDadosVenda, s, c.get(), d.get());
}
std::string TPdvSATDinamico::ExtrairLogs(int s, const std::string& cod) {
  CText c(cod);
  return Call(kExtrairLogs, s, c.get());
}
std::string TPdvSATDinamico::TesteFimAFim(int s, const std::string& cod,
                                          const std::string& dadosVenda) {
  CText c(cod), d(dadosVenda);
  return Call(kTesteFimAFim, s, c.get(), d.get());
}
std::string TPdvSATDinamico::TrocarCodigoDeAtivacao(int s,
                                                    const std::string& codigoDeAtivacaoOuEmergencia,
                                                    int opcao, const std::string& novoCodigo) {
  CText c(codigoDeAtivacaoOuEmergencia), n(novoCodigo), confirmacao(novoCodigo);
  return Call(kTrocarCodigoDeAtivacao, s, c.get(), opcao, n.get(), confirmacao.get());
}

}  // namespace tarvik::sat
