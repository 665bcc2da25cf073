#include "sat/emulador_fixture.h"

#include <cstdlib>

namespace tarvik::sat::testing {

std::string VendaDeTeste(int itens, const std::string& nome) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"0.08\">";
  xml += std::string("<ide><CNPJ>") + kCNPJSoftwareHouse + "</CNPJ><signAC>" + kAssinaturaAC +
         "</signAC><numeroCaixa>001</numeroCaixa></ide>";
  xml += std::string("<emit><CNPJ>") + kCNPJEmitente + "</CNPJ><IE>" + kIEEmitente +
         "</IE><indRatISSQN>N</indRatISSQN></emit><dest/>";
  for (int i = 1; i <= itens; ++i) {
    std::string n = std::to_string(i);
    xml += "<det nItem=\"" + n + "\"><prod><cProd>P" + n + "</cProd><xProd>" + nome +
           "</xProd><NCM>73181500</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
           "<vUnCom>1.00</vUnCom><indRegra>A</indRegra></prod><imposto><ICMS><ICMS00><Orig>0"
           "</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST>"
           "<vBC>1.00</vBC><pPIS>0.0165</pPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST>"
           "<vBC>1.00</vBC><pCOFINS>0.0760</pCOFINS></COFINSAliq></COFINS></imposto></det>";
  }
  xml += "<total/><pgto><MP><cMP>01</cMP><vMP>" + std::to_string(itens) +
         ".00</vMP></MP></pgto></infCFe></CFe>";
  return xml;
}

void ConfigurarEmulador(const std::filesystem::path& dir,
                        const std::map<std::string, std::string>& falhas) {
  std::string ini = "[Equipamento]\nNumeroSerie=900000001\nCodigoAtivacao=" +
                    std::string(kCodigoAtivacao) +
                    "\ncUF=35\nAmbiente=2\nVersaoLayout=0.08\nVersoesAceitas=0.07 0.08\n"
                    "PastaEstado=" + (dir / "estado-sat").string() +
                    "\nCodificacaoResposta=windows-1252\n"
                    "[Vinculacao]\nCNPJSoftwareHouse=" + kCNPJSoftwareHouse +
                    "\nAssinaturaAC=" + kAssinaturaAC + "\n[Emitente]\nCNPJ=" + kCNPJEmitente +
                    "\nIE=" + kIEEmitente + "\nxNome=EMULADOR\ncRegTrib=3\n[Falhas]\n";
  for (const auto& [key, value] : falhas) ini += key + "=" + value + "\n";
  std::filesystem::path path = dir / "sat-emulador.ini";
  testutil::write_file(path, ini);
  setenv("SAT_EMULADOR_CONFIG", path.c_str(), 1);
}

EmuladorFixture::EmuladorFixture() : SatFixture(SAT_EMULADOR_LIB) {
  ConfigurarEmulador(dir.path());
  sat.ConfigArquivos().SalvarCFe = true;
}

EmuladorFixture::~EmuladorFixture() { unsetenv("SAT_EMULADOR_CONFIG"); }

}  // namespace tarvik::sat::testing
