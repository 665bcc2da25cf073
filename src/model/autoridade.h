// The step of an issue that hands the sale's document to its authority and hears what
// it did with it: the SAT device today, the tax authority's web service for NFC-e
// next. Reading the sale, mapping, recording, the receipt and the mail are the
// workflow's and shared; only the document and its authority differ.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "model/decisao_emissao.h"

namespace tarvik::cfe {
class TCFe;
}
namespace tarvik::sat {
class TCFeCanc;
class TPdvSAT;
}  // namespace tarvik::sat

namespace tarvik::model {

struct TRespostaAutoridade {
  std::string Texto;        // the answer as it came ("" when none did)
  TRespostaVenda Venda;     // what it says of the document
  std::exception_ptr Erro;  // why the command failed, or why its document cannot be read
};

class TAutoridade {
 public:
  // Called with an answer that says the document was issued (the answer in its own
  // coding) before the document it carries is decoded and saved: the caller keeps it
  // first, since it may be the only copy.
  using AoEmitir = std::function<void(const TRespostaVenda& venda, const std::string& resposta)>;

  virtual ~TAutoridade() = default;

  // Asks whether the authority answers, before a document goes; raises when it cannot.
  virtual void Verificar() = 0;
  // Sends `documento` under session `sessao` (0: one of its own). Never raises.
  virtual TRespostaAutoridade Emitir(const std::string& documento, int sessao,
                                     const AoEmitir& ao_emitir) = 0;
  // What the authority says now of the document sent under `sessao`; an issued one is
  // left decoded and saved when it can be read. Raises only when no answer came at all.
  virtual TRespostaAutoridade Consultar(int sessao, const AoEmitir& ao_emitir) = 0;
  // Takes `resposta`, an answer kept earlier, as the last one: its document decoded and
  // saved. Raises when it cannot be read.
  virtual void Carregar(const std::string& resposta) = 0;
  // The document of the last answer, decoded and saved; nullptr when it carried none.
  virtual const cfe::TCFe* Documento() = 0;
};

// The SAT device, through the SAT component (not owned; set up and started by the
// workflow).
class TAutoridadeSat : public TAutoridade {
 public:
  explicit TAutoridadeSat(sat::TPdvSAT& sat) : sat_(sat) {}

  void Verificar() override;
  TRespostaAutoridade Emitir(const std::string& documento, int sessao,
                             const AoEmitir& ao_emitir) override;
  TRespostaAutoridade Consultar(int sessao, const AoEmitir& ao_emitir) override;
  void Carregar(const std::string& resposta) override;
  const cfe::TCFe* Documento() override;

  // The device's cancellation of its last coupon, `chave` ("CFe" + key), with the
  // cancellation input `dados`, as Emitir and Consultar do for a sale: an answer that
  // says cancelled ("07000") is handed to `ao_cancelar` before its coupon is decoded.
  TRespostaAutoridade Cancelar(const std::string& chave, const std::string& dados, int sessao,
                               const AoEmitir& ao_cancelar);
  TRespostaAutoridade ConsultarCancelamento(int sessao, const AoEmitir& ao_cancelar);
  // The cancellation coupon of the last answer, decoded and saved; nullptr when none.
  const sat::TCFeCanc* Cancelamento();

 private:
  TRespostaAutoridade ConsultarSessao(int sessao, TipoEmissao tipo, const AoEmitir& ao_emitir);

  sat::TPdvSAT& sat_;
};

}  // namespace tarvik::model
