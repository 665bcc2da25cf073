// Test helpers: the emulator library loaded through dlopen as the service loads
// it, a private INI and state folder per test, and sale inputs built from parts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace satemu::test {

std::filesystem::path DataDir();  // $TARVIK_DATA_DIR, else ../shared/data
bool InCi();                      // $CI set: missing data fails instead of skipping

#define SATEMU_REQUIRE_DATA(relative)                                           \
  do {                                                                          \
    if (!std::filesystem::exists(::satemu::test::DataDir() / (relative))) {     \
      if (::satemu::test::InCi()) FAIL() << "missing under CI: " << (relative); \
      GTEST_SKIP() << "reference data not available: " << (relative);           \
    }                                                                           \
  } while (0)

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::vector<std::string> Fields(const std::string& answer);
std::string DecodeBase64(const std::string& text);

// The library, opened with dlopen from its build path.
class Library {
 public:
  Library();
  ~Library();
  void* Symbol(const char* name) const;

 private:
  void* handle_;
};

// A fresh folder with an INI of test values and the state folder beside it.
// Points SAT_EMULADOR_CONFIG at the INI for as long as it lives.
class Emulator {
 public:
  static constexpr const char* kCode = "12345678";
  static constexpr const char* kSoftwareHouse = "12345678000195";
  static constexpr const char* kSignAC = "ASSINATURA-DE-TESTE-DO-AC";
  static constexpr const char* kCnpj = "11222333000181";
  static constexpr const char* kIe = "110042490114";

  // `shared_keys`: start with the key pair the tests share (made once, kept in the
  // build tree) instead of making a new one on the first issue.
  explicit Emulator(bool shared_keys = true);
  ~Emulator();

  // Changes one INI value and rewrites the file.
  void Set(const std::string& section, const std::string& key, const std::string& value);
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path state_dir() const { return dir_ / "estado"; }

  // The exports, answers copied at once.
  std::string EnviarDadosVenda(int session, const std::string& dados,
                               const std::string& code = kCode);
  std::string CancelarUltimaVenda(int session, const std::string& chave, const std::string& dados,
                                  const std::string& code = kCode);
  std::string ConsultarSAT(int session);
  std::string ConsultarStatusOperacional(int session, const std::string& code = kCode);
  std::string ConsultarNumeroSessao(int session, int queried, const std::string& code = kCode);
  std::string ConsultarUltimaSessaoFiscal(int session, const std::string& code = kCode);
  std::string TesteFimAFim(int session, const std::string& dados, const std::string& code = kCode);
  std::string ExtrairLogs(int session, const std::string& code = kCode);
  const Library& library() const { return *library_; }
  // Unloads and loads the library again, as a restarted service does.
  void Reload();

 private:
  void WriteIni();
  std::unique_ptr<Library> library_;
  std::filesystem::path dir_;
  std::map<std::string, std::map<std::string, std::string>> ini_;
};

// A sale input in the application's form, built from parts.
struct SaleInput {
  std::string versao = "0.08";
  std::string ide_cnpj = Emulator::kSoftwareHouse;
  std::string sign_ac = Emulator::kSignAC;
  std::string emit = "<CNPJ>11222333000181</CNPJ><IE>110042490114</IE><indRatISSQN>N</indRatISSQN>";
  std::string dest;                // inner XML of dest
  std::vector<std::string> items;  // inner XML of each det
  std::string total;               // inner XML of total
  std::vector<std::string> payments = {"<cMP>01</cMP><vMP>1000.00</vMP>"};
  std::string inf_adic;  // inner XML of infAdic, none when empty
  std::string xml() const;
};

// An item with ICMS00 18%, PIS and COFINS on `vbc` (the item value when empty).
std::string Item(const std::string& qCom, const std::string& vUnCom,
                 const std::string& extra_prod = "", const std::string& vbc = "10.00",
                 const std::string& indRegra = "A");

// The text of the first element `name` inside `xml` (no nesting of equal names).
std::string ElementText(const std::string& xml, const std::string& name, size_t from = 0);
std::vector<std::string> AllElementTexts(const std::string& xml, const std::string& name);

}  // namespace satemu::test
