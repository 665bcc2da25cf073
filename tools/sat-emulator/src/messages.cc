/*
 * Maps the device's numeric codes to the texts its answers carry. Return codes and sale-validation
 * codes have separate tables, each a function-local static map that is built once on first use and
 * afterwards only read. ReturnMessage falls back by a digit pattern and then to a generic text.
 * ValidationMessage falls back to the text of 1999 and fills an item number into the "(N)" marker.
 * IsAlert picks out the two validation codes that only warn.
 */
#include "messages.h"

#include <map>

namespace satemu {
namespace {

// ersat/tabela_erros_alertas_v0.08.xml, plus the cancellation codes of the
// requirements (1232, 1233, 1238) and 1085.
const std::map<int, const char*>& ValidationTable() {
  // The map is built on the first call and returned by reference, so the three lookups
  // ValidationMessage makes all reach the same object. Texts are stored with their spacing as
  // given, doubled spaces included, and are returned unchanged apart from the item number. The
  // marker "(N)" inside a text is what ValidationMessage replaces, so its exact spelling matters.
  static const std::map<int, const char*> table = {
      {1004, "Rejeição: Versão do leiaute do arquivo de entrada do SAT não é válida"},
      {1005, "Alerta: Versão do leiaute do arquivo de entrada do SAT não é a mais atual"},
      {1019, "Rejeição: numeração dos itens não é sequencial crescente"},
      {1073, "Rejeição: Valor de Desconto sobre total não é maior ou igual a zero."},
      {1074, "Rejeição: Valor de Acréscimo sobre total não é maior ou igual a zero."},
      {1083, "Sem conexão com a Rede Local"},
      {1084, "Formatação do Certificado não é válido."},
      {1085, "Rejeição: Assinatura do Aplicativo Comercial não confere com o registro do SAT-CF-e"},
      {1111,
       "Rejeição: Dados informados no processo de assinatura não são válidos conforme controles da "
       "retaguarda"},
      {1203, "Rejeição: Emitente não  autorizado para uso do SAT."},
      {1207, "Rejeição: CNPJ do emitente inválido"},
      {1209, "Rejeição: IE do emitente inválida"},
      {1218, "Rejeição: Chave de acesso do CF-e-SAT já consta como cancelado"},
      {1220, "Rejeição: Valor do rateio do desconto sobre subtotal do item (N) inválido."},
      {1221, "Rejeição: Aplicativo Comercial não vinculado ao SAT"},
      {1224, "Rejeição: CNPJ da Software House inválido"},
      {1226, "Rejeição: Código da UF do Emitente diverge da UF receptora."},
      {1228, "Rejeição: Valor do rateio do acréscimo sobre subtotal do item (N) inválido."},
      {1229, "Rejeição: IE do emitente não informada"},
      {1230, "Rejeição: IE do emitente diferente da IE do contribuinte autorizado para uso do SAT"},
      {1232,
       "Rejeição: CNPJ do destinatário do CF-e de cancelamento diferente daquele do CF-e a ser "
       "cancelado."},
      {1233,
       "Rejeição: CPF do destinatário do CF-e de cancelamento diferente daquele do CF-e a ser "
       "cancelado."},
      {1234, "Alerta: Razão Social/Nome  do destinatário em branco"},
      {1235, "Rejeição: CNPJ do destinatário inválido"},
      {1237, "Rejeição: CPF do destinatário inválido"},
      {1238,
       "Rejeição: CNPJ do emitente do CF-e de cancelamento diferente do CNPJ do CF-e a ser "
       "cancelado."},
      {1258, "Rejeição: Data/hora inválida. Problemas com o relógio interno do SAT-CF-e"},
      {1287,
       "Rejeição: Código Município do FG - ISSQN: dígito inválido. Exceto os códigos descritos no "
       "Anexo 2 que apresentam dígito inválido."},
      {1408,
       "Rejeição: Valor total do CF-e-SAT maior que o somatório dos valores de Meio de Pagamento "
       "empregados em seu pagamento."},
      {1409,
       "Rejeição: Valor total do CF-e-SAT supera o máximo permitido no arquivo de Parametrização "
       "de Uso"},
      {1450, "Rejeição: Código de modelo de documento fiscal diferente de 59"},
      {1451,
       "Rejeição: Houve uma quebra de vínculo entre o CNPJ do contribuinte e o CNPJ do "
       "desenvolvedor do AC. Esta restrição impede a vinculação com esses dados."},
      {1455, "Rejeição: Assinatura do Aplicativo Comercial não é válida."},
      {1456, "Rejeição: Código de Regime Tributário inválido"},
      {1457, "Rejeição: Código de Natureza da Operação para ISSQN inválido"},
      {1459, "Rejeição: Código do produto ou serviço em branco"},
      {1460, "Rejeição: GTIN do item (N) inválido"},
      {1461, "Rejeição: Descrição do produto ou serviço em branco"},
      {1462, "Rejeição: CFOP não é de Operação de saída prevista para CF-e-SAT"},
      {1463, "Rejeição: Unidade Comercial do produto ou serviço em branco"},
      {1464, "Rejeição: Quantidade Comercial do item (N) inválido."},
      {1465, "Rejeição: Valor Unitário do item (N) inválido."},
      {1467, "Rejeição: Regra de cálculo do Item (N) inválido (diferente de \"A\" e \"T\")"},
      {1468, "Rejeição: Valor do Desconto do item (N) inválido."},
      {1469, "Rejeição: Valor de outras despesas acessórias do item (N) inválido."},
      {1471, "Rejeição: Origem da mercadoria do Item (N) inválido (diferente de 0, 1 e 2)"},
      {1472, "Rejeição: CST do Item (N) inválido (diferente de 00, 20, 90)"},
      {1473, "Rejeição: Alíquota efetiva do ICMS do item (N) não é maior ou igual a zero."},
      {1475, "Rejeição: CST do Item (N) inválido   (diferente de 40 e 41 e 60)"},
      {1476,
       "Rejeição: Código de situação da operação - Simples Nacional - do Item (N) inválido "
       "(diferente de 102, 300, 400 e 500)"},
      {1477,
       "Rejeição: Código de situação da operação - Simples Nacional - do Item (N) inválido "
       "(diferente de 900)"},
      {1478, "Rejeição: Código de Situação Tributária do PIS Inválido (diferente de 01, 02 e 05)"},
      {1479, "Rejeição: Base de cálculo do PIS do item (N) inválido."},
      {1480, "Rejeição: Alíquota do PIS do item (N) não é maior ou igual a zero."},
      {1482, "Rejeição: Código de Situação Tributária do PIS Inválido (diferente de 03)"},
      {1483, "Rejeição: Qtde Vendida do item (N) não é maior ou igual a zero."},
      {1484, "Rejeição: Alíquota do PIS em R$ do item (N) não é maior ou igual a zero."},
      {1486,
       "Rejeição: Código de Situação Tributária do PIS Inválido (diferente de  04, 06, 07, 08 e "
       "09)"},
      {1487, "Rejeição: Código de Situação Tributária do PIS inválido (diferente de  49)"},
      {1488, "Rejeição: Código de Situação Tributária do PIS Inválido (diferente de  99)"},
      {1490,
       "Rejeição: Código de Situação Tributária da COFINS Inválido (diferente de  01, 02 e 05)"},
      {1491, "Rejeição: Base de cálculo do COFINS  do item (N) inválido."},
      {1492, "Rejeição: Alíquota da COFINS do item (N) não é maior ou igual a zero."},
      {1494, "Rejeição: Código de Situação Tributária da COFINS Inválido (diferente de  03)"},
      {1496, "Rejeição: Alíquota da COFINS em R$ do item (N) não é maior ou igual a zero."},
      {1498,
       "Rejeição: Código de Situação Tributária da COFINS Inválido (diferente de  04, 06, 07, 08 e "
       "09)"},
      {1499, "Rejeição: Código de Situação Tributária da COFINS Inválido (diferente de  49)"},
      {1500, "Rejeição: Código de Situação Tributária da COFINS Inválido (diferente de  99)"},
      {1501, "Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal"},
      {1503, "Rejeição: Valor das deduções para o ISSQN do item (N) não é maior ou igual a zero."},
      {1505,
       "Rejeição: Alíquota efetiva do ISSQN do item (N) não é maior ou igual a  2,00 (2%) e menor "
       "ou igual a 5,00 (5%)."},
      {1507, "Rejeição: Indicador de rateio para ISSQN inválido"},
      {1508,
       "Rejeição: Item da lista de Serviços do ISSQN do item (N) não é maior ou igual a zero."},
      {1509, "Rejeição: Código municipal de Tributação do ISSQN do Item (N) em branco."},
      {1510, "Rejeição: Código de Natureza da Operação para ISSQN inválido"},
      {1511,
       "Rejeição: Indicador de Incentivo Fiscal do ISSQN do item (N) inválido (diferente de 1 e "
       "2)"},
      {1527, "Rejeição: Código do Meio de Pagamento inválido"},
      {1528, "Rejeição: Valor do Meio de Pagamento inválido."},
      {1533, "Rejeição: Valor aproximado dos tributos do CF-e_SAT negativo."},
      {1534, "Rejeição: Valor aproximado dos tributos do produto negativo."},
      {1535, "Rejeição: código da credenciadora de cartão de débito ou crédito inválido"},
      {1540,
       "Rejeição: CNPJ da Software House + CNPJ do emitente assinado no campo \"signAC\" difere do "
       "informado no campo \"CNPJvalue\""},
      {1751, "Rejeição: não informado código do produto."},
      {1752, "Rejeição: código de produto informado fora do padrão ANP."},
      {1998,
       "Rejeição: Não é possível gerar o cupom com os dados de entrada informados, pois resultam "
       "valores negativos."},
      {1999, "Rejeição: Erro não identificado"},
  };
  // The reference stays valid until program exit, because the map is a static.
  return table;
}

}  // namespace

// Looks the code up in the fixed return-code table first; codes absent from it fall back by
// pattern, not by any per-family table.
std::string ReturnMessage(int code) {
  // Keys are grouped by thousands, one group per command family, with success at the round value
  // (4000, 6000, 7000, ...) and errors numbered just above it in the same group.
  static const std::map<int, const char*> table = {
      {4000, "Ativado corretamente"},
      {4001, "Erro na criação do certificado."},
      {4002, "Erro na criação do certificado. CNPJ não reconhecido."},
      {4003, "SAT já ativado."},
      {5000, "Certificado transmitido com sucesso."},
      {5001, "Código de ativação inválido."},
      {5002, "Erro de comunicação com a SEFAZ."},
      {6000, "Emitido com sucesso + conteúdo notas."},
      {6001, "Código de ativação inválido."},
      {6002, "SAT ainda não ativado."},
      {6003, "SAT não vinculado ao AC"},
      {6004, "Vinculação do AC não confere"},
      {6005, "Tamanho do CF-e-SAT superior a 1.500KB"},
      {6006, "SAT bloqueado pelo contribuinte"},
      {6007, "SAT bloqueado pela SEFAZ"},
      {6008, "SAT bloqueado por falta de comunicação"},
      {6009, "SAT bloqueado, código de ativação incorreto"},
      {6010, "Erro de validação do conteúdo."},
      {6099, "Erro desconhecido na emissão."},
      {7000, "Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado."},
      {7001, "Código de ativação inválido."},
      {7002, "Cupom inválido."},
      {7003, "SAT bloqueado pelo contribuinte"},
      {7006, "SAT bloqueado, código de ativação incorreto"},
      {7007, "Erro de validação do conteúdo."},
      {7099, "Erro desconhecido no cancelamento."},
      {8000, "SAT em operação."},
      {9000, "Emitido com sucesso"},
      {9001, "Código de ativação inválido."},
      {10000, "Resposta com Sucesso."},
      {10001, "Código de ativação inválido."},
      {11000, "Emitido com sucesso"},
      {11001, "Código de ativação inválido."},
      {11003, "Sessão não existe."},
      {12000, "Rede Configurada com Sucesso"},
      {12001, "Dados fora do padrão a ser informado"},
      {13000, "Assinatura do AC Registrada"},
      {13002, "Assinatura fora do padrão informado"},
      {14000, "Software Atualizado com Sucesso"},
      {15000, "Transferência completa"},
      {16000, "Equipamento SAT bloqueado com sucesso."},
      {16001, "SAT já bloqueado."},
      {17000, "Equipamento SAT desbloqueado com sucesso."},
      {18000, "Código de ativação alterado com sucesso."},
      {18001, "Código de ativação inválido."},
      {18002, "Código de emergência inválido."},
  };
  // An exact entry wins over the pattern below, so a listed code never gets the processing text
  // even if its digits would match.
  auto it = table.find(code);
  if (it != table.end()) return it->second;
  // Any unlisted code whose last three digits are 98 gets the processing text: 6098 and 11098 both
  // give it. C++ keeps the sign of the remainder, so a negative code such as -98 gives -98 here
  // and falls through to the generic text.
  if (code % 1000 == 98) return "SAT em processamento. Tente novamente.";
  // Everything else, for example 6011 or 0, gets the generic unknown-error text.
  return "Erro desconhecido.";
}

// The item number is substituted only when positive; zero, the default, leaves "(N)" in the text
// as it is.
std::string ValidationMessage(int code, int item) {
  auto it = ValidationTable().find(code);
  // 1999 is always in the table, so at() cannot throw here; an unknown code such as 1100 returns
  // the text of 1999.
  std::string text = it == ValidationTable().end() ? ValidationTable().at(1999) : it->second;
  size_t n = text.find("(N)");
  // Only the first "(N)" is replaced. For 1464 with item 3 the result is "Rejeição: Quantidade
  // Comercial do item (3) inválido.".
  if (n != std::string::npos && item > 0) text.replace(n, 3, "(" + std::to_string(item) + ")");
  return text;
}

// The test is by number, not by the "Alerta:" prefix that both of these table texts carry, so this
// list and the table have to be changed together.
bool IsAlert(int validation_code) { return validation_code == 1005 || validation_code == 1234; }

}  // namespace satemu
