// The device's other commands through the loaded library.
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "emulator_fixture.h"

namespace satemu::test {
namespace {

using WithCode = const char* (*)(int, const char*);

// Builds a cancellation request for the coupon key chave. It carries the emulator's own
// software-house CNPJ and signAC, so only the key varies between calls.
std::string CancellationInput(const std::string& chave) {
  return std::string("<CFeCanc><infCFe chCanc=\"") + chave + "\"><ide><CNPJ>" +
         Emulator::kSoftwareHouse + "</CNPJ><signAC>" + Emulator::kSignAC +
         "</signAC><numeroCaixa>001</numeroCaixa></ide><emit/><dest/><total/></infCFe></CFeCanc>";
}

// Issues a one-item sale of 5.00 and returns answer field 8, the coupon key that the cancellation
// tests pass back. The optional dest is placed in the sale's dest group.
std::string IssueOne(Emulator& emulator, int session, const std::string& dest = "") {
  SaleInput sale;
  sale.items = {Item("1.0000", "5.00", "", "5.00")};
  sale.dest = dest;
  std::vector<std::string> fields = Fields(emulator.EnviarDadosVenda(session, sale.xml()));
  EXPECT_EQ(fields.at(1), "06000");
  // A short answer gives "" here instead of throwing, and the EXPECT above reports the failure.
  return fields.size() > 8 ? fields[8] : "";
}

TEST(Commands, QueryAndStatusAnswerInTheirForms) {
  Emulator emulator;
  // The session number is padded to six digits, and empty fields follow the message.
  EXPECT_EQ(emulator.ConsultarSAT(7), "000007|08000|SAT em operação.||");
  std::string key = IssueOne(emulator, 8);
  std::vector<std::string> status = Fields(emulator.ConsultarStatusOperacional(9));
  ASSERT_EQ(status.size(), 28u);
  EXPECT_EQ(status[1], "10000");
  EXPECT_EQ(status[5], "900000001");
  EXPECT_EQ(status[13], "CONECTADO");
  EXPECT_EQ(status[19], "0.08");
  // The status answer carries the last coupon's key without the three leading characters that
  // field 8 of the sale answer has.
  EXPECT_EQ(status[20], key.substr(3));
  EXPECT_EQ(status[17].size(), 14u);
  // This field is "0" before any blocking. The blocking test below sees "2" in the same place.
  EXPECT_EQ(status[27], "0");
  EXPECT_EQ(Fields(emulator.ConsultarStatusOperacional(10, "errado00")).at(1), "10001");
  // Session 99 was never used, so the query reports 11003.
  EXPECT_EQ(emulator.ConsultarNumeroSessao(11, 99), "000011|11003|Sessão não existe.||");
}

TEST(Commands, AnswersAreWindows1252ByDefault) {
  Emulator emulator;
  emulator.Set("Equipamento", "CodificacaoResposta", "windows-1252");
  // In Windows-1252, "ç" is the byte 0xE7 and "ã" is 0xE3, one byte each instead of UTF-8's two.
  EXPECT_EQ(emulator.ConsultarSAT(1), "000001|08000|SAT em opera\xE7\xE3o.||");
}

TEST(Commands, CancelsOnlyTheLastCouponOnce) {
  Emulator emulator;
  std::string first = IssueOne(emulator, 1);
  std::string last = IssueOne(emulator, 2, "<CPF>52998224725</CPF>");
  // Cancelling the first coupon after a second one was issued is refused with 07007 and 1999.
  std::vector<std::string> wrong =
      Fields(emulator.CancelarUltimaVenda(3, first, CancellationInput(first)));
  EXPECT_EQ(wrong.at(1), "07007");
  EXPECT_EQ(wrong.at(2), "1999");

  std::vector<std::string> done =
      Fields(emulator.CancelarUltimaVenda(4, last, CancellationInput(last)));
  ASSERT_EQ(done.size(), 12u) << ::testing::PrintToString(done);
  EXPECT_EQ(done[1], "07000");
  EXPECT_EQ(done[9], "5.00");
  EXPECT_EQ(done[10], "52998224725");
  // Field 6 is the cancellation coupon in Base64. Its Id equals field 8, and chCanc names the
  // cancelled key.
  std::string coupon = DecodeBase64(done[6]);
  EXPECT_NE(coupon.find("<CFeCanc><infCFe Id=\"" + done[8] + "\" chCanc=\"" + last + "\""),
            std::string::npos);
  // The two sales took numbers 000001 and 000002, so the cancellation coupon gets the next number,
  // 000003.
  EXPECT_EQ(ElementText(coupon, "nCFe"), "000003");
  // The buyer's CPF comes from the cancelled sale's dest into the cancellation coupon.
  EXPECT_EQ(ElementText(coupon, "CPF"), "52998224725");

  std::vector<std::string> again =
      Fields(emulator.CancelarUltimaVenda(5, last, CancellationInput(last)));
  EXPECT_EQ(again.at(1), "07007");
  // A second cancellation of the same key is refused with 1218.
  EXPECT_EQ(again.at(2), "1218");
  // The last fiscal session answer still carries 07000 and not the 07007 that session 5 got.
  EXPECT_EQ(Fields(emulator.ConsultarUltimaSessaoFiscal(6)).at(1), "07000");
  EXPECT_EQ(
      Fields(emulator.CancelarUltimaVenda(7, last, CancellationInput(last), "errado00")).at(1),
      "07001");
}

TEST(Commands, CancellationWindowIsThirtyMinutes) {
  Emulator emulator;
  std::string key = IssueOne(emulator, 1);
  // Move the issue 31 minutes into the past in the device's memory.
  std::string state = ReadFile(emulator.state_dir() / "estado.txt");
  // 19 is the length of "ultimo_cfe.emitido=", and the value runs to the end of the line.
  size_t at = state.find("ultimo_cfe.emitido=") + 19;
  size_t end = state.find('\n', at);
  long long issued = std::stoll(state.substr(at, end - at));
  // The value is in seconds. An issue time of 1000000 becomes 998140, 31 minutes earlier.
  state.replace(at, end - at, std::to_string(issued - 31 * 60));
  WriteFile(emulator.state_dir() / "estado.txt", state);
  std::vector<std::string> late =
      Fields(emulator.CancelarUltimaVenda(2, key, CancellationInput(key)));
  EXPECT_EQ(late.at(1), "07007");
}

// [Equipamento] AjusteRelogio moves the device's clock: coupon dates and the window.
TEST(Commands, TheClockSettingMovesTheDevicesClock) {
  Emulator emulator;
  // "-31" runs the device clock 31 minutes behind the real one.
  emulator.Set("Equipamento", "AjusteRelogio", "-31");
  SaleInput sale;
  sale.items = {Item("1.0000", "5.00", "", "5.00")};
  // The two bounds taken around the call include the same shift, so the coupon time must fall
  // between them.
  const time_t antes = std::time(nullptr) - 31 * 60;
  std::vector<std::string> fields = Fields(emulator.EnviarDadosVenda(1, sale.xml()));
  const time_t depois = std::time(nullptr) - 31 * 60;
  ASSERT_EQ(fields.at(1), "06000");
  auto momento = [](time_t t) {
    char text[16];
    // The fixed-width digits of this format compare as strings in time order, which lets GE and LE
    // work on text.
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", std::localtime(&t));
    return std::string(text);
  };
  EXPECT_GE(fields.at(7), momento(antes));
  EXPECT_LE(fields.at(7), momento(depois));
  // With the clock back at real time, the coupon now looks 31 minutes old, which is outside the
  // window, so the cancellation gets 07007.
  emulator.Set("Equipamento", "AjusteRelogio", "0");
  const std::string key = fields.at(8);
  EXPECT_EQ(Fields(emulator.CancelarUltimaVenda(2, key, CancellationInput(key))).at(1), "07007");
}

TEST(Commands, EndToEndTestAndLogs) {
  Emulator emulator;
  SaleInput sale;
  sale.items = {Item("1.0000", "5.00", "", "5.00")};
  std::vector<std::string> test = Fields(emulator.TesteFimAFim(1, sale.xml()));
  ASSERT_EQ(test.size(), 9u) << ::testing::PrintToString(test);
  EXPECT_EQ(test[1], "09000");
  // The test coupon has number 000000, and field 7 repeats it.
  EXPECT_EQ(ElementText(DecodeBase64(test[5]), "nCFe"), "000000");
  EXPECT_EQ(test[7], "000000");
  // The test coupon does not use a coupon number.
  std::string key = IssueOne(emulator, 2);
  // Characters 34 to 39 of the returned key hold the coupon number. The first real sale still gets
  // 000001.
  EXPECT_EQ(key.substr(34, 6), "000001");

  std::vector<std::string> logs = Fields(emulator.ExtrairLogs(3));
  ASSERT_EQ(logs.size(), 6u);
  EXPECT_EQ(logs[1], "15000");
  std::string log = DecodeBase64(logs[5]);
  // Each log line holds "|session|command|code", with the code's leading zero dropped: 09000 is
  // logged as 9000.
  EXPECT_NE(log.find("|1|TesteFimAFim|9000"), std::string::npos) << log;
  EXPECT_NE(log.find("|2|EnviarDadosVenda|6000"), std::string::npos) << log;
}

TEST(Commands, AdministrativeCommandsCheckTheirArguments) {
  Emulator emulator;
  const Library& lib = emulator.library();
  // Each export is cast to the C signature it is called with below.
  auto ativar = reinterpret_cast<const char* (*)(int, int, const char*, const char*, int)>(
      lib.Symbol("AtivarSAT"));
  auto associar = reinterpret_cast<const char* (*)(int, const char*, const char*, const char*)>(
      lib.Symbol("AssociarAssinatura"));
  auto certificado = reinterpret_cast<const char* (*)(int, const char*, const char*)>(
      lib.Symbol("ComunicarCertificadoICPBRASIL"));
  auto rede = reinterpret_cast<const char* (*)(int, const char*, const char*)>(
      lib.Symbol("ConfigurarInterfaceDeRede"));
  auto trocar = reinterpret_cast<const char* (*)(int, const char*, int, const char*, const char*)>(
      lib.Symbol("TrocarCodigoDeAtivacao"));
  // Calls a command that takes only a session and a code, and returns its result code, field 1.
  auto simple = [&](const char* name, int session, const char* code = Emulator::kCode) {
    return Fields(reinterpret_cast<WithCode>(lib.Symbol(name))(session, code)).at(1);
  };
  // The software house's CNPJ followed by the emitter's CNPJ, as one string.
  const std::string cnpjs = std::string(Emulator::kSoftwareHouse) + Emulator::kCnpj;
  const char* code = Emulator::kCode;

  // A CNPJ written with dots, a slash and a dash is accepted.
  EXPECT_EQ(Fields(ativar(1, 1, code, "11.222.333/0001-81", 35)).at(1), "04000");
  EXPECT_EQ(Fields(ativar(2, 1, code, "60892858000130", 35)).at(1), "04002");
  EXPECT_EQ(Fields(associar(3, code, cnpjs.c_str(), Emulator::kSignAC)).at(1), "13000");
  // A CNPJ string that is too short, "123", is refused with 13002.
  EXPECT_EQ(Fields(associar(4, code, "123", Emulator::kSignAC)).at(1), "13002");
  EXPECT_EQ(Fields(certificado(5, code, "MIIB...")).at(1), "05000");
  EXPECT_EQ(Fields(rede(6, code, "<config><tipoInter>ETHE</tipoInter></config>")).at(1), "12000");
  // Text that is not XML is refused with 12001.
  EXPECT_EQ(Fields(rede(7, code, "tipoInter=ETHE")).at(1), "12001");
  EXPECT_EQ(Fields(trocar(8, code, 1, "novo-codigo", "novo-codigo")).at(1), "18000");
  EXPECT_EQ(Fields(trocar(9, "errado00", 1, "novo-codigo", "novo-codigo")).at(1), "18001");
  // With the second option, "87654321" is accepted and "errado00" gets 18002, a different code
  // from the 18001 of the first option.
  EXPECT_EQ(Fields(trocar(10, "87654321", 2, "novo-codigo", "novo-codigo")).at(1), "18000");
  EXPECT_EQ(Fields(trocar(11, "errado00", 2, "novo-codigo", "novo-codigo")).at(1), "18002");
  EXPECT_EQ(simple("AtualizarSoftwareSAT", 12), "14000");

  // Blocking stops sales until the device is unblocked.
  EXPECT_EQ(simple("BloquearSAT", 13), "16000");
  // Blocking a device that is already blocked answers 16001.
  EXPECT_EQ(simple("BloquearSAT", 14), "16001");
  EXPECT_EQ(Fields(emulator.ConsultarStatusOperacional(15)).at(27), "2");
  SaleInput sale;
  sale.items = {Item("1.0000", "5.00", "", "5.00")};
  // While the device is blocked, a sale gets 06006. After DesbloquearSAT the same sale gets 06000.
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(16, sale.xml())).at(1), "06006");
  EXPECT_EQ(simple("DesbloquearSAT", 17), "17000");
  EXPECT_EQ(Fields(emulator.EnviarDadosVenda(18, sale.xml())).at(1), "06000");
}

}  // namespace
}  // namespace satemu::test

namespace satemu::test {
namespace {

TEST(Commands, MissingConfigurationIsAnUnknownError) {
  Emulator emulator;
  // setenv changes the environment of the whole test process. The file name contains '|', the
  // answer's field separator.
  setenv("SAT_EMULADOR_CONFIG", (emulator.dir() / "nao|existe.ini").c_str(), 1);
  std::vector<std::string> fields = Fields(emulator.ConsultarSAT(3));
  ASSERT_EQ(fields.size(), 5u) << ::testing::PrintToString(fields);
  EXPECT_EQ(fields[1], "08099");
  // The message stays in one field, so the '|' in the path does not split it. It reaches the
  // caller in Windows-1252.
  EXPECT_NE(fields[2].find("configura\xE7\xE3o"), std::string::npos) << fields[2];  // Windows-1252
  // A sale gets the same failure with its own command prefix, and the answer has 6 fields.
  fields = Fields(emulator.EnviarDadosVenda(4, "<CFe/>"));
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[1], "06099");
}

TEST(Commands, AnswerTextStaysValidUntilTheNextCallOnItsThread) {
  Emulator emulator;
  auto consultar =
      reinterpret_cast<const char* (*)(int)>(emulator.library().Symbol("ConsultarSAT"));
  // The pointer is kept across another thread's call, which shows each thread has its own answer
  // buffer.
  const char* mine = consultar(1);
  std::string theirs;
  std::thread other([&] { theirs = consultar(2); });
  other.join();
  EXPECT_EQ(std::string(mine), "000001|08000|SAT em operação.||");
  EXPECT_EQ(theirs, "000002|08000|SAT em operação.||");
}

}  // namespace
}  // namespace satemu::test
