/*
 * Turns a SAT device's answer, split into trimmed fields, into a verdict on one sale or
 * cancellation command, and picks what a request does with its sale or its cancellation. Both
 * readers find a five-digit code of the command's family and take the field before it as the
 * session, then leave the verdict to veredito. Apart from 11003, every other path returns the
 * default Inconclusiva. The Decidir functions are ordered rule lists, where the first rule that
 * matches wins.
 */
#include "model/decisao_emissao.h"

#include <vector>

#include "base/text.h"
#include "sat/resposta.h"

namespace tarvik::model {
namespace {

// The answer's fields as the SAT layer splits them, blanks trimmed.
std::vector<std::string> campos(const std::string& resposta) {
  sat::TPdvSATResposta lida;
  lida.SetRetornoStr(resposta);
  std::vector<std::string> lista;
  for (const std::string& campo : lida.RetornoLst()) lista.push_back(base::Trim(campo));
  return lista;
}

bool numero(const std::string& texto) { return base::IsAllDigits(texto); }

bool mesma_sessao(const std::string& campo, int sessao) {
  // The size limit keeps std::stoi within int, since nine digits reach at most 999999999.
  return numero(campo) && campo.size() <= 9 && std::stoi(campo) == sessao;
}

// The command family's two digits: 06 sale, 07 cancellation.
const char* familia(TipoEmissao tipo) { return tipo == TipoEmissao::Cancelamento ? "07" : "06"; }

bool codigo_de_venda(const std::string& campo, TipoEmissao tipo) {
  return campo.size() == 5 && campo.rfind(familia(tipo), 0) == 0 && numero(campo);
}

// The refusals of the family: the device did nothing for the session.
bool recusa(int valor, TipoEmissao tipo) {
  if (tipo == TipoEmissao::Cancelamento) return (valor >= 7001 && valor <= 7007) || valor == 7098;
  return (valor >= 6001 && valor <= 6010) || valor == 6098;
}

// A sale answer `lista[k]` = code, `lista[k - 1]` = its session.
TRespostaVenda veredito(const std::vector<std::string>& lista, size_t k, int sessao,
                        bool qualquer_sessao_emitida, TipoEmissao tipo) {
  TRespostaVenda r;
  const std::string& codigo = lista[k];
  const bool da_sessao = mesma_sessao(lista[k - 1], sessao);
  if (codigo == std::string(familia(tipo)) + "000" && (da_sessao || qualquer_sessao_emitida)) {
    r.Veredito = TVeredito::Emitida;
    // Rejoins the fields from the session on. For a code at index 1 this gives the whole answer;
    // after an 11000 wrapper (code at index 6) it drops the wrapper's fields 0 to 5.
    for (size_t i = k - 1; i < lista.size(); ++i) r.Original += (i > k - 1 ? "|" : "") + lista[i];
    // In "…|CFe3526…|23.90" field 8 is "CFe" plus the 44 digits, and stripping non-digits leaves
    // the key. The coupon field itself is never parsed, so a cut coupon still yields the key.
    if (k + 7 < lista.size()) r.Chave = base::Somente_Numeros(lista[k + 7]);
    return r;
  }
  const int valor = numero(codigo) ? std::stoi(codigo) : 0;
  if (da_sessao && recusa(valor, tipo)) r.Veredito = TVeredito::NaoEmitida;
  return r;
}

}  // namespace

TRespostaVenda LerRespostaVenda(const std::string& resposta, int sessao, TipoEmissao tipo) {
  const std::vector<std::string> lista = campos(resposta);
  if (lista.size() < 2 || !codigo_de_venda(lista[1], tipo)) return {};
  // Passes true because an issued code at index 1 answers this very call, so the session it names
  // is not checked.
  return veredito(lista, 1, sessao, true, tipo);
}

TRespostaVenda LerConsultaSessao(const std::string& resposta, int sessao, TipoEmissao tipo) {
  const std::vector<std::string> lista = campos(resposta);
  if (lista.size() < 2) return {};
  if (lista[1] == "11003") return {TVeredito::SessaoDesconhecida, "", ""};
  if (codigo_de_venda(lista[1], tipo)) return veredito(lista, 1, sessao, false, tipo);
  // From here only an 11000 answer is scanned. The scan starts at 3 because "11000" at index 1 is
  // all digits and would otherwise pass as the session of a code at index 2.
  if (lista[1] != "11000") return {};
  // 11000, its message fields, then the stored answer from its session number on.
  for (size_t k = 3; k < lista.size(); ++k)
    if (codigo_de_venda(lista[k], tipo) && numero(lista[k - 1]))
      return veredito(lista, k, sessao, false, tipo);
  return {};
}

TAcaoVenda DecidirVenda(const TSituacaoVenda& s) {
  // Order matters. An open entry refuses even a resend, and a resend is issued even when the row
  // or the journal records the coupon.
  if (s.PendenteNoDiario) return TAcaoVenda::Recusar;
  if (s.Reenviar) return TAcaoVenda::Emitir;
  if (s.LinhaRegistrada) return TAcaoVenda::JaRegistrada;
  if (s.RegistradaNoDiario) return TAcaoVenda::RegistrarDeNovo;
  return TAcaoVenda::Emitir;
}

TAcaoCancelamento DecidirCancelamento(const TSituacaoCancelamento& s) {
  if (s.Status == "CANCELADA") return TAcaoCancelamento::JaCancelada;
  if (s.Status != "ENVIADA" || base::Trim(s.Chave).empty()) return TAcaoCancelamento::NaoEmitida;
  if (!s.UltimaChave.empty() && s.UltimaChave != s.Chave) return TAcaoCancelamento::NaoEUltimo;
  if (s.Idade >= kPrazoCancelamento) return TAcaoCancelamento::PrazoEsgotado;
  return TAcaoCancelamento::Cancelar;
}

}  // namespace tarvik::model
