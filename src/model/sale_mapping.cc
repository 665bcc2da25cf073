/*
 * Maps the raw column values of a recorded sale to coupon values through stateless functions that
 * each take column text or numbers and return a cfe code, a Currency pair, a payment list or text.
 * When an input matches nothing, the code functions fall back to a fixed default: oeNacional,
 * cst00, csosnVazio, pis01, cof01 or cash. No function reads or writes shared state, so they can
 * be called in any order and any number of times.
 */
#include "model/sale_mapping.h"

#include <array>
#include <utility>

#include "base/text.h"

namespace tarvik::model {

using namespace cfe;

bool CompradorIdentificado(std::string_view nf_cpf) {
  // Only the two spellings of the zero CPF are excluded; any other text, a zero CNPJ included,
  // counts as a buyer.
  return !nf_cpf.empty() && nf_cpf != "00000000000" && nf_cpf != "000.000.000-00";
}

std::string CodigoEAN(const std::string& cod_barra) {
  // The length is measured with blanks at both ends trimmed, but the code is returned as stored,
  // blanks included.
  const size_t length = base::TrimView(cod_barra).size();
  // The "00" test looks at the stored text, so a leading blank hides the prefix: " 001234567" has
  // trimmed length 9 and is returned whole.
  if (length < 7 || length > 13 || cod_barra.starts_with("00")) return "";
  return cod_barra;
}

TOrigemMercadoria OrigemDoCST(std::string_view cod_cst) {
  // An empty code gives national origin, and so does any first character other than '1' or '2',
  // such as '0', '5' or a letter.
  if (cod_cst.empty()) return oeNacional;
  switch (cod_cst[0]) {
    case '1': return oeEstrangeiraImportacaoDireta;
    case '2': return oeEstrangeiraAdquiridaBrasil;
    default: return oeNacional;
  }
}

TCSTIcms CSTDoCST(std::string_view cod_cst) {
  static constexpr std::array<std::pair<std::string_view, TCSTIcms>, 14> kCodigos = {{
      {"00", cst00}, {"10", cst10}, {"20", cst20}, {"30", cst30}, {"40", cst40},
      {"41", cst41}, {"45", cst45}, {"50", cst50}, {"51", cst51}, {"60", cst60},
      {"70", cst70}, {"80", cst80}, {"81", cst81}, {"90", cst90},
  }};
  // Takes the second and third characters; a two-character code gives only its second, so "60"
  // yields "0", which matches no entry, and a code of one character or none gives an empty pair.
  const std::string_view par = cod_cst.size() > 1 ? cod_cst.substr(1, 2) : std::string_view();
  for (const auto& [codigo, cst] : kCodigos)
    if (par == codigo) return cst;
  // Any pair outside the table, such as "02" or "61", falls back to cst00.
  return cst00;
}

TCSOSNIcms CSOSNDoProduto(std::string_view cod_csosn) {
  bool ok = false;
  // `ok` reports whether the whole text named a code, and the returned value is used only then.
  const TCSOSNIcms csosn = StrToCSOSNIcms(ok, cod_csosn);
  return ok ? csosn : csosnVazio;
}

TCstPis CstPisDoProduto(std::string_view cst_pis) {
  bool ok = false;
  const TCstPis cst = StrToCSTPIS(ok, cst_pis);
  return ok ? cst : pis01;
}

TCstCofins CstCofinsDoProduto(std::string_view cst_cofins) {
  bool ok = false;
  const TCstCofins cst = StrToCSTCOFINS(ok, cst_cofins);
  return ok ? cst : cof01;
}

bool SimplesNacional(std::string_view flg_simples) { return flg_simples == "S"; }

bool NivelSomenteProdutos(int nivel) { return nivel == 3 || nivel == 10 || nivel == 26; }

DescontoAcrescimo DescontoAcrescimoSubtotal(double vlr_desc, double vlr_acres,
                                            double total_negativos) {
  // Negative items are added to the discount, so a discount of 10 with negatives of -7.5 becomes
  // 2.5.
  const double desconto = vlr_desc + total_negativos;
  double d = desconto, a = vlr_acres;
  // Netting happens only when both sides are above zero: the smaller is taken from the larger and
  // becomes zero, so 2.5 against 4 gives 0 and 1.5, and equal values give 0 and 0. A zero or
  // negative side leaves both as they were, so a discount of -3 is passed on.
  if (desconto > 0 && vlr_acres > 0) {
    if (desconto >= vlr_acres) {
      d = desconto - vlr_acres;
      a = 0;
    } else {
      a = vlr_acres - desconto;
      d = 0;
    }
  }
  return {Currency::FromDouble(d), Currency::FromDouble(a)};
}

TCodigoMP MeioDoTipoReceb(int tipo_receb) {
  switch (tipo_receb) {
    case 1: return mpCreditoLoja;
    case 2:
    case 3: return mpCheque;
    case 4: return mpCartaodeCredito;
    default: return mpDinheiro;
  }
}

std::vector<Pagamento> PagamentosDaVenda(const PagamentosVenda& v) {
  std::vector<Pagamento> pagamentos;
  // Only values above zero count as paid; a negative column alone, such as VLR_OUTROS -2, still
  // leads to the single-entry fallback.
  const bool algum = v.VLR_DINH > 0 || v.VLR_OUTROS > 0 || v.VLR_CHVISTA > 0 ||
                     v.VLR_CHPRE > 0 || v.VLR_CARTAO > 0 || v.VLR_DEBITO > 0 ||
                     v.VLR_PRAZO > 0;
  if (!algum) {
    // The fallback is one entry for the whole VLR_TOTAL, under the method TIPO_RECEB names.
    pagamentos.push_back({MeioDoTipoReceb(v.TIPO_RECEB), Currency::FromDouble(v.VLR_TOTAL)});
    return pagamentos;
  }
  auto add = [&](TCodigoMP meio, double valor) {
    pagamentos.push_back({meio, Currency::FromDouble(valor)});
  };
  // Each pair is summed as read, including a non-positive partner: cash 50 with others -2 gives
  // one cash entry of 48. The order of these five calls fixes the order of the entries.
  if (v.VLR_DINH > 0 || v.VLR_OUTROS > 0) add(mpDinheiro, v.VLR_DINH + v.VLR_OUTROS);
  if (v.VLR_CHVISTA > 0 || v.VLR_CHPRE > 0) add(mpCheque, v.VLR_CHVISTA + v.VLR_CHPRE);
  if (v.VLR_CARTAO > 0) add(mpCartaodeCredito, v.VLR_CARTAO);
  if (v.VLR_DEBITO > 0) add(mpCartaodeDebito, v.VLR_DEBITO);
  if (v.VLR_PRAZO > 0) add(mpCreditoLoja, v.VLR_PRAZO);
  return pagamentos;
}

std::string InformacoesComplementares(const std::string& observ1, const std::string& observ2,
                                      const std::string& observ3) {
  // The blanks are added even around empty observations, so three empty ones give two blanks.
  return observ1 + " " + observ2 + " " + observ3;
}

}  // namespace tarvik::model
