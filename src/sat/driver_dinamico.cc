#include "sat/driver_dinamico.h"

#include <filesystem>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/file_util.h"
#include "platform/stdcall.h"
#include "sat/erro.h"

namespace tarvik::sat {
namespace {

// What the library gets for parameter P: the integer, or a private NUL-terminated
// copy of the text, which the library may write into.
template <typename P>
class Copia;

template <>
class Copia<int> {
 public:
  explicit Copia(const Argumento& a) : valor_(std::get<int32_t>(a)) {}
  int get() const { return valor_; }

 private:
  int valor_;
};

template <>
class Copia<const char*> {
 public:
  explicit Copia(const Argumento& a) : texto_(std::get<std::string_view>(a)) {}
  char* get() { return texto_.data(); }

 private:
  std::string texto_;
};

using Chamada = std::string (*)(void* entrada, Argumentos argumentos);

// Calls an export of C type `const char*(P...)`, __stdcall when `Stdcall` (it differs
// from cdecl on 32-bit Windows only). The answer is copied at once and never freed
// here: the library owns it.
template <bool Stdcall, typename Assinatura>
struct ChamadaDe;

template <bool Stdcall, typename... P>
struct ChamadaDe<Stdcall, const char*(P...)> {
  // The bytes of arguments on a 32-bit stack, which decorated __stdcall names carry.
  static constexpr size_t kBytesArgumentos = (((sizeof(P) + 3) / 4 * 4) + ... + 0);

  static std::string Chamar(void* entrada, Argumentos argumentos) {
    using Funcao =
        std::conditional_t<Stdcall, const char*(TARVIK_STDCALL*)(P...), const char* (*)(P...)>;
    auto funcao = reinterpret_cast<Funcao>(entrada);
    return [&]<size_t... I>(std::index_sequence<I...>) {
      std::tuple<Copia<P>...> copias(argumentos[I]...);
      const char* resposta = funcao(std::get<I>(copias).get()...);
      return resposta ? std::string(resposta) : std::string();
    }
    (std::index_sequence_for<P...>{});
  }
};

constexpr Chamada kChamadasCdecl[] = {
#define TARVIK_SAT_CHAMADA(nome, prazo, presenca, assinatura) &ChamadaDe<false, assinatura>::Chamar,
    TARVIK_SAT_COMANDOS(TARVIK_SAT_CHAMADA)
#undef TARVIK_SAT_CHAMADA
};

constexpr Chamada kChamadasStdcall[] = {
#define TARVIK_SAT_CHAMADA(nome, prazo, presenca, assinatura) &ChamadaDe<true, assinatura>::Chamar,
    TARVIK_SAT_COMANDOS(TARVIK_SAT_CHAMADA)
#undef TARVIK_SAT_CHAMADA
};

constexpr size_t kBytesArgumentos[] = {
#define TARVIK_SAT_BYTES(nome, prazo, presenca, assinatura) \
  ChamadaDe<true, assinatura>::kBytesArgumentos,
    TARVIK_SAT_COMANDOS(TARVIK_SAT_BYTES)
#undef TARVIK_SAT_BYTES
};

// A folder in the system's own separators (Windows also takes "\\").
bool HasFolder(const std::string& path) { return base::PathFromUtf8(path).has_parent_path(); }

}  // namespace

TPdvSATDinamico::~TPdvSATDinamico() { UnLoadDLLFunctions(); }

void* TPdvSATDinamico::FunctionDetectLibSAT(Comando comando) {
  if (!library_) {
    if (HasFolder(nome_dll_) && !std::filesystem::exists(base::PathFromUtf8(nome_dll_)))
      throw EPdvSATErro("Arquivo não encontrado: " + nome_dll_);
    library_ = platform::DynamicLibrary::Open(nome_dll_, nullptr);
  }
  if (!library_) return nullptr;
  const char* nome = Descricao(comando).nome;
  return modelo_ == TPdvSATModelo::satDinamico_stdcall
             ? library_->StdcallSymbol(nome, kBytesArgumentos[static_cast<size_t>(comando)])
             : library_->Symbol(nome);
}

void TPdvSATDinamico::LoadDLLFunctions(const std::string& nome_dll) {
  if (nome_dll != nome_dll_) UnLoadDLLFunctions();
  nome_dll_ = nome_dll;
  try {
    for (size_t i = 0; i < kNumeroComandos; ++i) {
      auto comando = static_cast<Comando>(i);
      if (!entries_[i]) entries_[i] = FunctionDetectLibSAT(comando);
      if (Descricao(comando).presenca == Presenca::Obrigatoria) Entry(comando);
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

void* TPdvSATDinamico::Entry(Comando comando) const {
  void* entrada = entries_[static_cast<size_t>(comando)];
  if (!entrada)
    throw EPdvSATErro("Erro ao carregar a função: " + std::string(Descricao(comando).nome) +
                      " na Biblioteca: " + nome_dll_);
  return entrada;
}

std::string TPdvSATDinamico::Chamar(Comando comando, Argumentos argumentos) {
  void* entrada = Entry(comando);
  const auto& chamadas =
      modelo_ == TPdvSATModelo::satDinamico_stdcall ? kChamadasStdcall : kChamadasCdecl;
  return chamadas[static_cast<size_t>(comando)](entrada, argumentos);
}

}  // namespace tarvik::sat
