/*
 * Checks the readers and deciders of decisao_emissao against case tables, each row run under
 * SCOPED_TRACE so that a failure names its case. Answers are SAT field strings built around
 * kChave. Session 123456 is the one asked about, 123457 and 999999 name other sessions, and 777777
 * fills the first field of a session query's own answer. Cancellation answers are also read as
 * sales, and sales as cancellations, and these cross readings come out Inconclusiva.
 */
#include "model/decisao_emissao.h"

#include <gtest/gtest.h>

namespace tarvik::model {
namespace {

using V = TVeredito;

// The answers below put these 44 digits right after "CFe" in field 8, which veredito reads as
// field k+7 for a code at index 1.
constexpr char kChave[] = "35261261099008000141590000000010000011234567";
const std::string kEmitida = std::string(
                                 "123456|06000|0000|Emitido com sucesso + conteúdo notas.|||"
                                 "PENGZT4=|20261216101010|CFe") +
                             kChave + "|23.90||QRCODE";
// Has the same fields as kEmitida, with only the coupon field cut short. The key is still in field
// 8, so the answer must still read as issued and carry the key.
const std::string kTruncada = std::string(
                                  "123456|06000|0000|Emitido com sucesso.|||PENGZ|"
                                  "20261216101010|CFe") +
                              kChave + "|23.90||QRCODE";

TEST(DecisaoEmissaoTest, WhatASessionQuerySaysOfTheSaleCommand) {
  struct Caso {
    const char* nome;
    std::string resposta;
    V veredito;
    std::string original;  // Emitida: the answer in its own coding
  } casos[] = {
      {"stored answer as it was", kEmitida, V::Emitida, kEmitida},
      {"11000 wrapping it", "777777|11000|Sessão localizada|0000||" + kEmitida, V::Emitida,
       kEmitida},
      {"an unreadable coupon still says issued", kTruncada, V::Emitida, kTruncada},
      {"wrapped, unreadable coupon", "777777|11000|ok|||" + kTruncada, V::Emitida, kTruncada},
      {"stored refusal", "123456|06010|1408|Falta de pagamento||", V::NaoEmitida, ""},
      {"wrapped refusal", "777777|11000|ok|||123456|06001|0000|Código inválido||", V::NaoEmitida,
       ""},
      {"stored busy", "123456|06098|0000|SAT em processamento.||", V::NaoEmitida, ""},
      {"unknown session", "777777|11003|Sessão não existe.||", V::SessaoDesconhecida, ""},
      {"another session's issued sale",
       "123457|06000|0000|Emitido|||PENGZT4=|x|CFe" + std::string(kChave), V::Inconclusiva, ""},
      {"another session's refusal", "123457|06010|1408|x||", V::Inconclusiva, ""},
      {"wrapped, another session",
       "777777|11000|ok|||123457|06000|0000|x|||PENGZT4=", V::Inconclusiva, ""},
      {"stored unknown error", "123456|06099|0000|Erro desconhecido||", V::Inconclusiva, ""},
      {"query's own error", "777777|11099|Erro||", V::Inconclusiva, ""},
      {"activation code refused", "777777|11001|Código de ativação inválido||", V::Inconclusiva,
       ""},
      {"empty", "", V::Inconclusiva, ""},
      {"no fields", "SAT desligado", V::Inconclusiva, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Every case asks about session 123456, so answers naming 123457 belong to another session and
    // stay Inconclusiva in a query.
    const TRespostaVenda r = LerConsultaSessao(caso.resposta, 123456);
    EXPECT_EQ(r.Veredito, caso.veredito);
    EXPECT_EQ(r.Original, caso.original);
    // The key is expected only for Emitida, and every other verdict leaves Chave empty.
    EXPECT_EQ(r.Chave, caso.veredito == V::Emitida ? kChave : "");
  }
}

// The command's own answer is read only at index 1. Unlike in a query, an issued code counts
// whatever session it names, while a refusal must name 123456.
TEST(DecisaoEmissaoTest, WhatTheSaleCommandsOwnAnswerSays) {
  struct Caso {
    const char* nome;
    std::string resposta;
    V veredito;
  } casos[] = {
      {"issued", kEmitida, V::Emitida},
      {"issued, coupon unreadable", kTruncada, V::Emitida},
      // It answers this very call, whatever number it carries.
      {"issued under another session's number", "999999|06000|0000|x|||PENGZT4=", V::Emitida},
      {"refused", "123456|06010|1408|x||", V::NaoEmitida},
      {"busy", "123456|06098|0000|SAT em processamento.||", V::NaoEmitida},
      {"refusal naming another session", "999999|06010|1408|x||", V::Inconclusiva},
      {"unknown error", "123456|06099|0000|x||", V::Inconclusiva},
      {"empty (answer lost)", "", V::Inconclusiva},
      {"out of format", "lixo", V::Inconclusiva},
      {"a session query's code", "123456|11003|x||", V::Inconclusiva},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // 06099 is outside both refusal ranges, so it stays Inconclusiva. 11003 is read only by
    // LerConsultaSessao, so it stays Inconclusiva here as well.
    EXPECT_EQ(LerRespostaVenda(caso.resposta, 123456).Veredito, caso.veredito);
  }
}

// DecidirVenda's rules apply in order: an open entry beats a resend, a resend beats any record,
// and the row's record beats the journal's.
TEST(DecisaoEmissaoTest, WhatARequestDoesWithItsSale) {
  using A = TAcaoVenda;
  struct Caso {
    TSituacaoVenda situacao;  // reenviar, pendente, linha registrada, registrada no diário
    A acao;
  } casos[] = {
      {{false, false, false, false}, A::Emitir},
      {{false, false, true, false}, A::JaRegistrada},
      {{false, false, true, true}, A::JaRegistrada},
      {{false, false, false, true}, A::RegistrarDeNovo},  // a reset row gets its coupon back
      {{false, true, false, false}, A::Recusar},
      {{false, true, true, true}, A::Recusar},
      {{true, true, false, false}, A::Recusar},  // not even when asked to send again
      {{true, false, true, true}, A::Emitir},
      {{true, false, false, true}, A::Emitir},
  };
  for (const Caso& caso : casos) {
    const TSituacaoVenda& s = caso.situacao;
    // bools stream as 0 and 1, so a row with the row and journal flags set traces as 0011.
    SCOPED_TRACE(testing::Message()
                 << s.Reenviar << s.PendenteNoDiario << s.LinhaRegistrada << s.RegistradaNoDiario);
    EXPECT_EQ(DecidirVenda(s), caso.acao);
  }
}

// A cancellation's answers read in their own family, and never as a sale's.
TEST(DecisaoEmissaoTest, ACancellationsAnswersReadInTheirFamily) {
  // Laid out like kEmitida but with code 07000, so its key is again field 8.
  const std::string cancelado = std::string(
                                    "123456|07000|0000|Cupom cancelado com sucesso.|||"
                                    "PENGZT4=|20261216101010|CFe") +
                                kChave + "|23.90||QRCODE";
  struct Caso {
    const char* nome;
    std::string resposta;
    TipoEmissao tipo;
    V venda, consulta;  // the command's own answer, and a session query's
  } casos[] = {
      {"cancelled", cancelado, TipoEmissao::Cancelamento, V::Emitida, V::Emitida},
      {"cancelled, read as a sale", cancelado, TipoEmissao::Venda, V::Inconclusiva,
       V::Inconclusiva},
      {"a sale, read as a cancellation", kEmitida, TipoEmissao::Cancelamento, V::Inconclusiva,
       V::Inconclusiva},
      {"refused by its rules", "123456|07007|1999|Rejeição||", TipoEmissao::Cancelamento,
       V::NaoEmitida, V::NaoEmitida},
      {"activation code refused", "123456|07001|0000|Código de ativação inválido||",
       TipoEmissao::Cancelamento, V::NaoEmitida, V::NaoEmitida},
      {"busy", "123456|07098|0000|SAT em processamento.||", TipoEmissao::Cancelamento,
       V::NaoEmitida, V::NaoEmitida},
      {"unknown error", "123456|07099|0000|Erro desconhecido||", TipoEmissao::Cancelamento,
       V::Inconclusiva, V::Inconclusiva},
      {"wrapped in 11000", "777777|11000|ok|||" + cancelado, TipoEmissao::Cancelamento,
       V::Inconclusiva, V::Emitida},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(LerRespostaVenda(caso.resposta, 123456, caso.tipo).Veredito, caso.venda);
    // For "wrapped in 11000" the two readers differ. LerRespostaVenda sees 11000 at index 1 and
    // concludes nothing, while LerConsultaSessao scans on to the 07000 at index 6.
    const TRespostaVenda consulta = LerConsultaSessao(caso.resposta, 123456, caso.tipo);
    EXPECT_EQ(consulta.Veredito, caso.consulta);
    if (consulta.Veredito == V::Emitida) {
      EXPECT_EQ(consulta.Chave, kChave);
    }
  }
}

// DecidirCancelamento checks in order the status, then a blank key, then the last key, then the
// age.
TEST(DecisaoEmissaoTest, WhatACancellationRequestDoes) {
  using A = TAcaoCancelamento;
  using std::chrono::minutes;
  using std::chrono::seconds;
  struct Caso {
    const char* nome;
    TSituacaoCancelamento situacao;
    A acao;
  } casos[] = {
      {"the last coupon, just issued", {"ENVIADA", kChave, kChave, minutes(1)}, A::Cancelar},
      {"the journal does not know the last", {"ENVIADA", kChave, "", minutes(1)}, A::Cancelar},
      {"the device's clock ahead", {"ENVIADA", kChave, kChave, seconds(-90)}, A::Cancelar},
      {"a second short of 30 minutes", {"ENVIADA", kChave, kChave, seconds(1799)}, A::Cancelar},
      {"30 minutes", {"ENVIADA", kChave, kChave, minutes(30)}, A::PrazoEsgotado},
      {"another coupon since",
       {"ENVIADA", kChave, "35261261099008000141590000000010000020000001", minutes(1)},
       A::NaoEUltimo},
      {"already cancelled", {"CANCELADA", kChave, "x", minutes(90)}, A::JaCancelada},
      {"never issued", {"", "", kChave, minutes(0)}, A::NaoEmitida},
      {"issued without a key", {"ENVIADA", "  ", kChave, minutes(0)}, A::NaoEmitida},
  };
  // 1799 seconds is under kPrazoCancelamento's 1800, while 30 minutes equals it and fails the >=
  // test. "already cancelled" wins on status despite a foreign last key and 90 minutes, and a key
  // of two blanks trims to empty.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(DecidirCancelamento(caso.situacao), caso.acao);
  }
}

}  // namespace
}  // namespace tarvik::model
