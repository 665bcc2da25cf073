/*
 * Stateless rules that turn an ERP sale's values into NFC-e fields. Every money result passes
 * through centavos (half up to two decimals), and every tax value through aplicar, so vICMS, vPIS
 * and vCOFINS are each base × rate / 100 in cents. PIS and COFINS share one template that reaches
 * each group's rate and value fields through member pointers.
 */
#include "model/nfce_mapping.h"

#include "base/exceptions.h"
#include "base/text.h"
#include "model/sale_mapping.h"

namespace tarvik::model {
namespace {

Currency centavos(Currency valor) { return valor.RoundedHalfUp(2); }

// vBC × percentual / 100, in cents.
Currency aplicar(Currency base, Currency percentual) {
  // The division by 100 acts on the raw product before rounding, e.g. 33.33 × 18 = 599.94 gives
  // 5.9994 and then 6.00.
  return centavos(Currency::FromRaw((base * percentual).raw() / 100));
}

// Expects a non-empty digit string whose last digit is the check digit; weights run from the
// right, 3 next to it, then 1, 3, and so on, e.g. 96385074 sums to 86 and (10 − 6) % 10 = 4
// matches.
bool gtin_valido(std::string_view d) {
  int soma = 0;
  for (size_t i = 0; i + 1 < d.size(); ++i) {
    int peso = (d.size() - 1 - i) % 2 == 1 ? 3 : 1;
    soma += (d[i] - '0') * peso;
  }
  return (10 - soma % 10) % 10 == d.back() - '0';
}

}  // namespace

std::string GtinDoCodigo(std::string_view cod_barra) {
  std::string_view codigo = base::TrimView(cod_barra);
  size_t n = codigo.size();
  // The digit and length tests run first, so gtin_valido never sees an empty or non-digit string.
  if (base::IsAllDigits(codigo) && (n == 8 || n == 12 || n == 13 || n == 14) && gtin_valido(codigo))
    return std::string(codigo);
  return "SEM GTIN";
}

TLogradouro LogradouroDoEndereco(std::string_view endereco) {
  std::string_view e = base::TrimView(endereco);
  // Only the last comma is tried: "A, 1, FUNDOS" has no digit after it and stays whole with S/N.
  size_t virgula = e.rfind(',');
  if (virgula != std::string_view::npos) {
    std::string_view numero = base::TrimView(e.substr(virgula + 1));
    bool tem_digito = numero.find_first_of("0123456789") != std::string_view::npos;
    if (tem_digito) return {std::string(base::TrimView(e.substr(0, virgula))), std::string(numero)};
  }
  return {std::string(e), "S/N"};
}

nfe::TICMS IcmsDoItem(bool simples, std::string_view cod_cst, std::string_view cod_csosn,
                      Currency base, Currency taxa_icms) {
  nfe::TICMS icms;
  icms.orig = std::stoi(cfe::OrigToStr(OrigemDoCST(cod_cst)));
  if (simples) {
    std::string csosn(base::TrimView(cod_csosn));
    // A blank CSOSN counts as 102; TICMS::Grupo decides whether a code is supported, an empty
    // group meaning it is not.
    if (csosn.empty()) csosn = "102";
    icms.CSOSN = csosn;
    if (icms.Grupo().empty())
      throw base::EPdvException("CSOSN " + csosn + " não suportado na NFC-e");
    return icms;
  }
  icms.CST = cfe::CSTICMSToStr(CSTDoCST(cod_cst));
  if (icms.Grupo().empty())
    throw base::EPdvException("CST de ICMS " + icms.CST + " não suportado na NFC-e");
  // Only CST 00 carries base, rate and value; every other supported group goes out without them.
  if (icms.CST == "00") {
    icms.vBC = base;
    icms.pICMS = taxa_icms;
    icms.vICMS = aplicar(base, taxa_icms);
  }
  return icms;
}

namespace {

template <class T>
T pis_cofins(bool simples, std::string_view cst_produto, Currency base, Currency porc,
             Currency T::*aliquota, Currency T::*valor) {
  T t;
  if (simples) {
    t.CST = "49";
    return t;
  }
  std::string cst(base::TrimView(cst_produto));
  static constexpr std::string_view kConhecidos[] = {
      "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
      "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
      "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
  bool conhecido = false;
  // The trimmed code must equal a listed one exactly; anything else, blank included, falls to 01
  // below.
  for (std::string_view c : kConhecidos) conhecido = conhecido || c == cst;
  // 03 (by quantity) needs a unit rate the ERP does not keep: taken as 01.
  t.CST = conhecido && cst != "03" ? cst : "01";
  // CSTs 04 to 09 carry no values; every other one gets them only with a positive rate, e.g. 33.33
  // × 7.6% = 2.53308 gives 2.53.
  bool sem_valores = t.CST[0] == '0' && t.CST[1] >= '4';
  if (!sem_valores && porc > Currency()) {
    t.vBC = base;
    t.*aliquota = porc;
    t.*valor = aplicar(base, porc);
  }
  return t;
}

}  // namespace

nfe::TPIS PisDoItem(bool simples, std::string_view cst_pis, Currency base, Currency porc) {
  return pis_cofins<nfe::TPIS>(simples, cst_pis, base, porc, &nfe::TPIS::pPIS, &nfe::TPIS::vPIS);
}

nfe::TCOFINS CofinsDoItem(bool simples, std::string_view cst_cofins, Currency base, Currency porc) {
  return pis_cofins<nfe::TCOFINS>(simples, cst_cofins, base, porc, &nfe::TCOFINS::pCOFINS,
                                  &nfe::TCOFINS::vCOFINS);
}

std::vector<Currency> Ratear(Currency total, const std::vector<Currency>& valores) {
  std::vector<Currency> partes(valores.size());
  Currency soma;
  // The strict comparison keeps the first index among equal largest values.
  size_t maior = 0;
  for (size_t i = 0; i < valores.size(); ++i) {
    soma += valores[i];
    if (valores[i] > valores[maior]) maior = i;
  }
  // A zero or negative sum, or a zero total, leaves every share at zero.
  if (soma <= Currency() || total.IsZero()) return partes;
  Currency distribuido;
  for (size_t i = 0; i < valores.size(); ++i) {
    // total × valor / soma, in cents, halves up.
    __int128 num = static_cast<__int128>(total.raw()) * valores[i].raw();
    __int128 bruto = num / soma.raw();
    partes[i] = centavos(Currency::FromRaw(static_cast<int64_t>(bruto)));
    distribuido += partes[i];
  }
  // The remainder makes the shares add up to total exactly, e.g. 0.10 over {1, 1, 1}: 0.03 each,
  // 0.01 left, so the first gets 0.04.
  partes[maior] += total - distribuido;
  return partes;
}

TValorItem ValorDoItem(Currency quant, Currency vlr_unit, Currency vlr_total) {
  TValorItem v;
  // E.g. 3 × 3.333 = 9.999 gives vProd 10.00, and a total of 9.99 then leaves vDesc 0.01; at most
  // one of vDesc and vOutro is set.
  v.vProd = centavos(quant * vlr_unit);
  Currency total = centavos(vlr_total);
  if (total < v.vProd) v.vDesc = v.vProd - total;
  if (total > v.vProd) v.vOutro = total - v.vProd;
  return v;
}

std::string TPagDoMeio(cfe::TCodigoMP meio) {
  switch (meio) {
    case cfe::mpDinheiro:
      return "01";
    case cfe::mpCheque:
      return "02";
    case cfe::mpCartaodeCredito:
      return "03";
    case cfe::mpCartaodeDebito:
      return "04";
    case cfe::mpCreditoLoja:
      return "05";
    case cfe::mpValeAlimentacao:
      return "10";
    case cfe::mpValeRefeicao:
      return "11";
    case cfe::mpValePresente:
      return "12";
    case cfe::mpValeCombustivel:
      return "13";
    case cfe::mpBoletoBancario:
      return "15";
    case cfe::mpDepositoBancario:
      return "16";
    case cfe::mpPagamentoInstantaneo:
      return "17";
    case cfe::mpTransfBancario:
      return "18";
    case cfe::mpProgramaFidelidade:
      return "19";
    default:
      return "99";
  }
}

void PreencherPagamentos(const std::vector<std::pair<cfe::TCodigoMP, Currency>>& pagamentos,
                         Currency vNF, nfe::Tpag& pag) {
  Currency soma;
  for (const auto& [meio, valor] : pagamentos) {
    // Entries are appended, so pag.detPag must arrive empty to hold only these payments.
    nfe::TdetPag& d = pag.detPag.emplace_back();
    d.tPag = TPagDoMeio(meio);
    if (d.tPag == "99") d.xPag = "Outros";
    d.vPag = centavos(valor);
    if (d.tPag == "03" || d.tPag == "04") d.card.tpIntegra = 2;
    soma += d.vPag;
  }
  // The change uses the rounded vPag values, e.g. 50 + 30 + 5 + 1 = 86 against 80.50 gives 5.50;
  // paying exactly or less gives zero.
  pag.vTroco = soma > vNF ? soma - vNF : Currency();
}

nfe::TDest DestinatarioDaVenda(std::string_view nf_cpf, std::string_view nf_nome, int tpAmb) {
  nfe::TDest dest;
  if (!CompradorIdentificado(nf_cpf)) return dest;
  std::string numeros = base::Somente_Numeros(nf_cpf);
  if (numeros.size() == 11)
    dest.CPF = numeros;
  else if (numeros.size() == 14)
    dest.CNPJ = numeros;
  else
    return dest;
  dest.xNome = tpAmb == 2 ? kXNomeHomologacao : std::string(base::TrimView(nf_nome));
  // A name shorter than two characters, an empty one included, is left out.
  if (dest.xNome.size() < 2) dest.xNome.clear();
  return dest;
}

std::string InformacoesComplementaresNfce(const std::string& observacoes,
                                          const std::string& tributos) {
  std::string o(base::TrimView(observacoes)), t(base::TrimView(tributos));
  if (o.empty()) return t;
  if (t.empty()) return o;
  return o + " " + t;
}

}  // namespace tarvik::model
