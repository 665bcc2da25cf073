/*
 * Gives tests a real emulator to drive. Library opens the built shared object with dlopen and
 * looks up its exports by name. Emulator owns one Library plus a temporary folder with a generated
 * INI that SAT_EMULADOR_CONFIG points at. Each wrapper method fetches its export, casts it to the
 * matching C signature and copies the returned text at once. The key pair the tests share is
 * copied into the state folder at construction, and published from it at destruction when none
 * exists yet. The free helpers build sale XML from parts and pick answers apart: Fields splits on
 * '|', DecodeBase64 unpacks a payload, and ElementText and AllElementTexts read element text.
 */
#include "emulator_fixture.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <fstream>
#include <random>
#include <sstream>

namespace satemu::test {
namespace fs = std::filesystem;

fs::path DataDir() {
  // An unset or empty variable falls back to the path compiled in as SAT_EMULADOR_DATA_DIR.
  const char* env = std::getenv("TARVIK_DATA_DIR");
  return env && *env ? fs::path(env) : fs::path(SAT_EMULADOR_DATA_DIR);
}

bool InCi() {
  const char* env = std::getenv("CI");
  // Any non-empty value counts as CI except the exact strings "false" and "0"; "FALSE" or "no"
  // still count.
  return env && *env && std::string(env) != "false" && std::string(env) != "0";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // A file that cannot be opened streams nothing, so the result is an empty string.
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // Binary mode and trunc make the file hold exactly `bytes`, with no newline translation and
  // nothing left over from a longer earlier content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Splits on every '|' with no escaping and keeps empty fields: "a||b|" gives {"a", "", "b", ""},
// and an empty answer gives one empty field, so the size is the count of bars plus one.
std::vector<std::string> Fields(const std::string& answer) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t bar = answer.find('|', start);
    // On the last field bar is npos, and npos - start still exceeds the remaining length, so
    // substr takes the rest of the string.
    fields.push_back(answer.substr(start, bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

std::string DecodeBase64(const std::string& text) {
  // Every 4 input characters give at most 3 bytes; the extra 3 leave room beyond that.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  // EVP_DecodeBlock returns -1 for characters outside the alphabet or a bad length; that becomes
  // an empty string, which tests use to detect an undecodable payload.
  if (n < 0) return "";
  out.resize(n);
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

// RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than at
// the first call; RTLD_LOCAL keeps the library's symbols out of the global namespace.
Library::Library() : handle_(dlopen(SAT_EMULADOR_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
  // A failed load is recorded as a non-fatal test failure and leaves handle_ null, so Symbol then
  // answers nullptr for every name.
  if (!handle_) ADD_FAILURE() << "dlopen: " << dlerror();
}

Library::~Library() {
  if (handle_) dlclose(handle_);
}

void* Library::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

namespace {

using Session = const char* (*)(int);
using WithCode = const char* (*)(int, const char*);
using WithText = const char* (*)(int, const char*, const char*);
using WithInt = const char* (*)(int, const char*, int);
using WithTwoTexts = const char* (*)(int, const char*, const char*, const char*);

// Casts the dlsym result to an export's C signature; the caller must pick the alias that matches
// how the library declares that export.
template <typename F>
F Get(const Library& library, const char* name) {
  return reinterpret_cast<F>(library.Symbol(name));
}

// The answer is copied into a std::string before returning, since its storage belongs to the
// library; a null pointer becomes the text "<null>" so assertions can print it.
std::string Copy(const char* answer) { return answer ? answer : "<null>"; }

}  // namespace

namespace {

// The two files that together make one key pair; both must exist before either helper copies
// anything.
const char* const kKeyFiles[] = {"chave.pem", "certificado.pem"};

// Copies both files of a key pair, each through a temporary name.
void CopyKeys(const fs::path& from, const fs::path& to) {
  for (const char* name : kKeyFiles) {
    // If either file is missing nothing is copied, so the state folder gets a whole pair or none.
    if (!fs::exists(from / name)) return;
  }
  fs::create_directories(to);
  for (const char* name : kKeyFiles) {
    fs::path temporary = to / (std::string(name) + ".copia");
    fs::copy_file(from / name, temporary, fs::copy_options::overwrite_existing);
    // Writing under a temporary name and renaming over the final one replaces the file in one step
    // on the same filesystem, so a reader sees the old file or the new one, not a partial copy.
    fs::rename(temporary, to / name);
  }
}

// Makes the key pair in `from` the one the tests share, whole: both files go into a
// folder of their own that is renamed into place once. Tests run in parallel; copying
// file by file could pair one emulator's key with another's certificate.
void PublishKeys(const fs::path& from, const fs::path& to) {
  for (const char* name : kKeyFiles) {
    if (!fs::exists(from / name)) return;
  }
  // A random suffix gives each publisher its own staging folder beside the target, so concurrent
  // destructors do not write into the same one.
  const fs::path staged = to.string() + ".publicando-" + std::to_string(std::random_device{}());
  fs::create_directories(staged);
  for (const char* name : kKeyFiles) fs::copy_file(from / name, staged / name);
  std::error_code taken;  // another test published first: its pair stays
  // Renaming a directory onto an existing non-empty directory fails, so only the first pair to
  // arrive becomes the shared one.
  fs::rename(staged, to, taken);
  // The same error_code is passed again so a failed cleanup does not throw from a destructor path.
  if (taken) fs::remove_all(staged, taken);
}

}  // namespace

Emulator::Emulator(bool shared_keys) : library_(std::make_unique<Library>()) {
  std::random_device random;
  // A random folder name per Emulator keeps tests running at the same time from sharing an INI or
  // state.
  dir_ = fs::temp_directory_path() / ("sat-emulador-test-" + std::to_string(random()));
  fs::create_directories(dir_);
  // These values must agree with what sales carry: kSoftwareHouse and kSignAC match SaleInput's
  // defaults, and kCnpj and kIe the default emit block.
  ini_["Equipamento"] = {{"NumeroSerie", "900000001"},
                         {"CodigoAtivacao", kCode},
                         {"CodigoEmergencia", "87654321"},
                         {"PastaEstado", "estado"},
                         {"CodificacaoResposta", "utf-8"}};
  ini_["Vinculacao"] = {{"CNPJSoftwareHouse", kSoftwareHouse}, {"AssinaturaAC", kSignAC}};
  ini_["Emitente"] = {{"CNPJ", kCnpj}, {"IE", kIe}, {"xNome", "EMPRESA DE TESTE LTDA"}};
  ini_["Fisco"] = {{"ObsFisco1", "06.07.05.04|Comete crime quem sonega"}};
  WriteIni();
  // setenv changes the whole process, so with two Emulators alive the later one's INI is the one
  // named by the variable.
  setenv("SAT_EMULADOR_CONFIG", (dir_ / "sat-emulador.ini").c_str(), 1);
  // Only a complete pair is copied from the shared keys folder; otherwise the state folder starts
  // without keys.
  if (shared_keys) CopyKeys(SAT_EMULADOR_TEST_KEYS, state_dir());
}

Emulator::~Emulator() {
  unsetenv("SAT_EMULADOR_CONFIG");
  // Publishes only while the shared folder lacks a certificate, so the first emulator whose state
  // folder holds a pair supplies it to later tests.
  if (!fs::exists(fs::path(SAT_EMULADOR_TEST_KEYS) / kKeyFiles[1])) {
    PublishKeys(state_dir(), SAT_EMULADOR_TEST_KEYS);
  }
  std::error_code ec;
  // remove_all with an error_code does not throw, which matters in a destructor.
  fs::remove_all(dir_, ec);
}

void Emulator::Reload() {
  // The old handle is closed before the new dlopen; opening first would only raise the reference
  // count of the loaded library and return the same handle.
  library_.reset();
  library_ = std::make_unique<Library>();
}

void Emulator::Set(const std::string& section, const std::string& key, const std::string& value) {
  // operator[] creates a missing section or key, so Set can add new settings as well as change
  // them; the whole file is rewritten each time.
  ini_[section][key] = value;
  WriteIni();
}

void Emulator::WriteIni() {
  std::string text;
  // std::map iterates in key order, so sections and keys are written sorted, not in the order they
  // were set.
  for (const auto& [section, values] : ini_) {
    text += "[" + section + "]\n";
    for (const auto& [key, value] : values) text += key + "=" + value + "\n";
  }
  WriteFile(dir_ / "sat-emulador.ini", text);
}

std::string Emulator::EnviarDadosVenda(int session, const std::string& dados,
                                       const std::string& code) {
  // The export takes the activation code before the sale data, the reverse of this wrapper's
  // parameter order.
  return Copy(Get<WithText>(*library_, "EnviarDadosVenda")(session, code.c_str(), dados.c_str()));
}

std::string Emulator::CancelarUltimaVenda(int session, const std::string& chave,
                                          const std::string& dados, const std::string& code) {
  return Copy(Get<WithTwoTexts>(*library_, "CancelarUltimaVenda")(session, code.c_str(),
                                                                  chave.c_str(), dados.c_str()));
}

std::string Emulator::ConsultarSAT(int session) {
  return Copy(Get<Session>(*library_, "ConsultarSAT")(session));
}

std::string Emulator::ConsultarStatusOperacional(int session, const std::string& code) {
  return Copy(Get<WithCode>(*library_, "ConsultarStatusOperacional")(session, code.c_str()));
}

std::string Emulator::ConsultarNumeroSessao(int session, int queried, const std::string& code) {
  // The export takes the session being queried after the code, while the wrapper takes it before.
  return Copy(Get<WithInt>(*library_, "ConsultarNumeroSessao")(session, code.c_str(), queried));
}

std::string Emulator::ConsultarUltimaSessaoFiscal(int session, const std::string& code) {
  return Copy(Get<WithCode>(*library_, "ConsultarUltimaSessaoFiscal")(session, code.c_str()));
}

std::string Emulator::TesteFimAFim(int session, const std::string& dados, const std::string& code) {
  return Copy(Get<WithText>(*library_, "TesteFimAFim")(session, code.c_str(), dados.c_str()));
}

std::string Emulator::ExtrairLogs(int session, const std::string& code) {
  return Copy(Get<WithCode>(*library_, "ExtrairLogs")(session, code.c_str()));
}

std::string SaleInput::xml() const {
  // Only versao, the CNPJ and signAC vary in the ide part; numeroCaixa is always 001.
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"" +
                  versao + "\"><ide><CNPJ>" + ide_cnpj + "</CNPJ><signAC>" + sign_ac +
                  "</signAC><numeroCaixa>001</numeroCaixa></ide><emit>" + emit + "</emit><dest>" +
                  dest + "</dest>";
  for (size_t i = 0; i < items.size(); ++i) {
    // Items are numbered from 1 in vector order; a test that needs other numbers edits the
    // produced string.
    x += "<det nItem=\"" + std::to_string(i + 1) + "\">" + items[i] + "</det>";
  }
  // The total element is written even when total is empty, while infAdic is left out when empty.
  x += "<total>" + total + "</total><pgto>";
  for (const std::string& p : payments) x += "<MP>" + p + "</MP>";
  x += "</pgto>";
  if (!inf_adic.empty()) x += "<infAdic>" + inf_adic + "</infAdic>";
  return x + "</infCFe></CFe>";
}

std::string Item(const std::string& qCom, const std::string& vUnCom, const std::string& extra_prod,
                 const std::string& vbc, const std::string& indRegra) {
  // vbc goes into both the PIS and the COFINS base; its default of 10.00 equals the item value
  // only when qCom times vUnCom is 10.00.
  return "<prod><cProd>P1</cProd><xProd>PRODUTO DE TESTE</xProd><NCM>73181500</NCM>"
         "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>" +
         qCom + "</qCom><vUnCom>" + vUnCom + "</vUnCom><indRegra>" + indRegra + "</indRegra>" +
         extra_prod +
         "</prod><imposto><ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS>"
         "</ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>" +
         vbc + "</vBC><pPIS>0.0165</pPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>" +
         vbc + "</vBC><pCOFINS>0.0760</pCOFINS></COFINSAliq></COFINS></imposto>";
}

std::string ElementText(const std::string& xml, const std::string& name, size_t from) {
  std::string open = "<" + name + ">";
  // Only the exact opening tag "<name>" matches, so elements carrying attributes, such as det with
  // nItem, are not found.
  size_t start = xml.find(open, from);
  // A missing element gives the marker "<absent>", so a failed lookup shows up as a visible
  // mismatch rather than an empty string.
  if (start == std::string::npos) return "<absent>";
  start += open.size();
  // Without a closing tag the second find returns npos and substr takes everything to the end.
  return xml.substr(start, xml.find("</" + name + ">", start) - start);
}

std::vector<std::string> AllElementTexts(const std::string& xml, const std::string& name) {
  std::vector<std::string> texts;
  std::string open = "<" + name + ">";
  // Restarting one character after each match finds every occurrence in document order, including
  // one nested inside an earlier match.
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    texts.push_back(ElementText(xml, name, at));
  }
  return texts;
}

}  // namespace satemu::test
