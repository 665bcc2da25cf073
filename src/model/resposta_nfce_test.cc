// What each answer of the authority means for an NFC-e: the table the issue, the recovery
// and the transmission of offline notes decide from.
#include "model/resposta_nfce.h"

#include <gtest/gtest.h>

namespace tarvik::model {
namespace {

// The key every authorization is read against, and the key every built protocol carries unless
// another is given.
constexpr char kChave[] = "35261212345678000195650010000000071000000074";
// A second 44-digit key, so chave_citada accepts it from a 539 reason and the consultation can see
// a protocol for a key other than the one asked about.
constexpr char kOutra[] = "35261212345678000195650010000000079000000015";
// The signed note given to LerConsultaNfce; the last check looks for this exact text in the
// composed nfeProc.
constexpr char kNFe[] = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>";

// Builds an answered lot with cStat `lote`. The protocol is read only under lot 104, and
// LerAutorizacaoNfce calls a note Autorizada only when nfeProc is not empty.
nfe::TResultado<nfe::TAutorizacao> autorizacao(int lote, int nota, const std::string& motivo = "") {
  nfe::TResultado<nfe::TAutorizacao> r;
  r.desfecho = nfe::TDesfecho::Respondida;
  r.retorno.ret.cStat = lote;
  r.retorno.ret.xMotivo = "lote";
  // With `nota` 0 there is no protNFe, so the lot's own cStat, such as 225 or 108, is the
  // answer's.
  if (nota) {
    nfe::TProtNFe prot;
    prot.cStat = nota;
    prot.chNFe = kChave;
    prot.xMotivo = motivo.empty() ? "nota" : motivo;
    prot.texto = "<protNFe/>";
    r.retorno.ret.protNFe = prot;
    // An nfeProc only for the two authorized codes, so a protocol alone never yields Autorizada.
    if (nota == 100 || nota == 150) r.retorno.nfeProc = "<nfeProc/>";
  }
  return r;
}

// A result with no retorno: respondida turns NaoEnviada into ForaDoAr with a free number, and any
// other outcome into Incerta. The Respondida case relies on Ok() being false for a result that
// carries an error.
nfe::TResultado<nfe::TAutorizacao> sem_resposta(nfe::TDesfecho desfecho) {
  nfe::TResultado<nfe::TAutorizacao> r;
  r.desfecho = desfecho;
  r.erro = "NFeAutorizacao4: timeout";
  return r;
}

TEST(RespostaNfce, AuthorizationAnswers) {
  struct Caso {
    nfe::TResultado<nfe::TAutorizacao> resultado;
    TVereditoNfce veredito;
    int cStat;
    bool numero_livre;
    std::string consultar;
  };
  using V = TVereditoNfce;
  // Worked cases: the reason "...[chNFe:" + kOutra + "]" gives ChaveConsultar kOutra, while
  // "Duplicidade sem chave" has no "chNFe:" and turns 539 into Rejeitada with the number still
  // held. 206 is Rejeitada without a free number, but 464 and 225 free it.
  const Caso casos[] = {
      {autorizacao(104, 100), V::Autorizada, 100, false, ""},
      {autorizacao(104, 150), V::Autorizada, 150, false, ""},
      {autorizacao(104, 204, "Duplicidade de NF-e [nRec:1]"), V::Duplicada, 204, false, kChave},
      {autorizacao(104, 539,
                   std::string("Duplicidade com diferenca na chave [chNFe:") + kOutra + "]"),
       V::Duplicada, 539, false, kOutra},
      {autorizacao(104, 539, "Duplicidade sem chave"), V::Rejeitada, 539, false, ""},
      {autorizacao(104, 110), V::Denegada, 110, false, ""},
      {autorizacao(104, 301), V::Denegada, 301, false, ""},
      {autorizacao(104, 302), V::Denegada, 302, false, ""},
      {autorizacao(104, 206), V::Rejeitada, 206, false, ""},
      {autorizacao(104, 464), V::Rejeitada, 464, true, ""},
      {autorizacao(225, 0), V::Rejeitada, 225, true, ""},
      {autorizacao(108, 0), V::ForaDoAr, 108, true, ""},
      {autorizacao(109, 0), V::ForaDoAr, 109, true, ""},
      {autorizacao(656, 0), V::ForaDoAr, 656, true, ""},
      {autorizacao(999, 0), V::ForaDoAr, 999, true, ""},
      {sem_resposta(nfe::TDesfecho::NaoEnviada), V::ForaDoAr, 0, true, ""},
      {sem_resposta(nfe::TDesfecho::Incerta), V::Incerta, 0, false, ""},
      // A SOAP Fault or a body that is no answer: the work may have been done.
      {sem_resposta(nfe::TDesfecho::Respondida), V::Incerta, 0, false, ""},
  };
  for (const Caso& caso : casos) {
    const TRespostaNfce r = LerAutorizacaoNfce(caso.resultado, kChave);
    // Labels each failure with the answer's text, since the cases carry no name.
    SCOPED_TRACE(r.Texto());
    EXPECT_EQ(r.Veredito, caso.veredito);
    EXPECT_EQ(r.cStat, caso.cStat);
    EXPECT_EQ(r.NumeroLivre, caso.numero_livre);
    EXPECT_EQ(r.ChaveConsultar, caso.consultar);
    // An nfeProc is present exactly when the verdict is Autorizada.
    EXPECT_EQ(r.NfeProc.empty(), caso.veredito != V::Autorizada);
  }
  // The protocol's cStat and reason replace the lot's 104 in the text.
  EXPECT_EQ(LerAutorizacaoNfce(autorizacao(104, 225, "Rejeicao: Falha no Schema"), kChave).Texto(),
            "cStat 225: Rejeicao: Falha no Schema");
  // With cStat 0 the text is the transport's error.
  EXPECT_EQ(LerAutorizacaoNfce(sem_resposta(nfe::TDesfecho::Incerta), kChave).Texto(),
            "NFeAutorizacao4: timeout");
}

// `chave` is set on both the answer and the protocol, so passing kOutra makes prot->chNFe differ
// from the key asked about.
nfe::TResultado<nfe::TRetConsSitNFe> consulta(int cStat, int prot_cStat = 0,
                                              const std::string& chave = kChave) {
  nfe::TResultado<nfe::TRetConsSitNFe> r;
  r.desfecho = nfe::TDesfecho::Respondida;
  r.retorno.cStat = cStat;
  r.retorno.chNFe = chave;
  // With prot_cStat 0 there is no protocol; a 100 without one falls through to Incerta.
  if (prot_cStat) {
    nfe::TProtNFe prot;
    prot.cStat = prot_cStat;
    prot.chNFe = chave;
    prot.texto = "<protNFe versao=\"4.00\"><infProt/></protNFe>";
    r.retorno.protNFe = prot;
  }
  return r;
}

TEST(RespostaNfce, ConsultationAnswers) {
  using V = TVereditoNfce;
  struct Caso {
    nfe::TResultado<nfe::TRetConsSitNFe> resultado;
    TVereditoNfce veredito;
  };
  // A default result whose outcome is Incerta: respondida stops before any cStat is read.
  nfe::TResultado<nfe::TRetConsSitNFe> perdida;
  perdida.desfecho = nfe::TDesfecho::Incerta;
  // 101 under a 100 protocol counts as issued, and 110 is denied whether the answer or the
  // protocol says so.
  const Caso casos[] = {
      {consulta(100, 100), V::Autorizada},
      {consulta(101, 100), V::Autorizada},       // authorized, then cancelled: it exists
      {consulta(100, 100, kOutra), V::Incerta},  // a protocol of another key proves nothing
      {consulta(100), V::Incerta},
      {consulta(217), V::Desconhecida},
      {consulta(110, 110), V::Denegada},
      {consulta(108), V::ForaDoAr},
      {consulta(656), V::ForaDoAr},
      {perdida, V::Incerta},
  };
  for (const Caso& caso : casos) {
    const TRespostaNfce r = LerConsultaNfce(caso.resultado, kChave, kNFe);
    SCOPED_TRACE(r.Texto());
    EXPECT_EQ(r.Veredito, caso.veredito);
    // Only 217 frees the number; unlike an authorization, a consultation's ForaDoAr keeps it.
    EXPECT_EQ(r.NumeroLivre, caso.veredito == V::Desconhecida);
  }
  // The nfeProc: the note as it was sent and the protocol as it came.
  const TRespostaNfce r = LerConsultaNfce(consulta(100, 100), kChave, kNFe);
  // The search succeeds only when TextoDaNFe leaves kNFe as given and ComporNfeProc places the
  // protocol text directly after the note.
  EXPECT_NE(r.NfeProc.find(std::string(kNFe) + "<protNFe versao=\"4.00\"><infProt/></protNFe>"),
            std::string::npos)
      << r.NfeProc;
}

}  // namespace
}  // namespace tarvik::model
