// The driver that loads the SAT vendor library by path into this process and calls
// its exports, one per row of the command table. On x86-64 Linux the cdecl and
// stdcall conventions are one and the same, so both models bind the same exports
// the same way and differ only in their name.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/dynamic_library.h"
#include "sat/driver.h"

namespace tarvik::sat {

class TPdvSATDinamico : public TPdvSATClass {
 public:
  explicit TPdvSATDinamico(TPdvSATModelo modelo) : modelo_(modelo) {}
  ~TPdvSATDinamico() override;

  std::string ModeloStr() const override { return NomeModelo(modelo_); }

  // Resolves every export in the table's order; the first failure of a required one
  // raises and releases the library. A missing optional export raises when called.
  void LoadDLLFunctions(const std::string& nome_dll) override;
  void UnLoadDLLFunctions() override;

 private:
  std::string Chamar(Comando comando, Argumentos argumentos) override;
  void* FunctionDetectLibSAT(Comando comando);
  // The resolved entry, or the load error when it is empty.
  void* Entry(Comando comando) const;

  const TPdvSATModelo modelo_;
  std::string nome_dll_;
  std::unique_ptr<platform::DynamicLibrary> library_;
  std::array<void*, kNumeroComandos> entries_{};
};

}  // namespace tarvik::sat
