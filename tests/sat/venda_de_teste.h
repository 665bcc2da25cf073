// Sale inputs that the SAT emulator accepts with the settings of its test INI.
#pragma once

#include <string>

namespace tarvik::sat::testing {

inline constexpr char kCodigoAtivacao[] = "12345678";
inline constexpr char kCNPJSoftwareHouse[] = "12345678000195";
inline constexpr char kAssinaturaAC[] = "ASSINATURA-DE-TESTE-DO-AC";
inline constexpr char kCNPJEmitente[] = "11222333000181";
inline constexpr char kIEEmitente[] = "110042490114";

// A sale input of `itens` items of R$ 1,00 each, paid in cash; `nome` names every
// product (UTF-8).
inline std::string VendaDeTeste(int itens, const std::string& nome = "PRODUTO DE TESTE") {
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

// The emulator's INI: bound to the values above, state under `state_dir`; `falhas`
// is the body of its [Falhas] section.
inline std::string IniEmulador(const std::string& state_dir, const std::string& falhas = "") {
  return std::string("[Equipamento]\nNumeroSerie=900000001\nCodigoAtivacao=") + kCodigoAtivacao +
         "\ncUF=35\nAmbiente=2\nVersaoLayout=0.08\nVersoesAceitas=0.07 0.08\nPastaEstado=" +
         state_dir + "\nCodificacaoResposta=windows-1252\n[Vinculacao]\nCNPJSoftwareHouse=" +
         kCNPJSoftwareHouse + "\nAssinaturaAC=" + kAssinaturaAC + "\n[Emitente]\nCNPJ=" +
         kCNPJEmitente + "\nIE=" + kIEEmitente + "\nxNome=EMULADOR\ncRegTrib=3\n[Falhas]\n" +
         falhas;
}

}  // namespace tarvik::sat::testing
