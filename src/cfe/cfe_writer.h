// TCFeW: writes a TCFe as CF-e XML, walking the layout in order and calling the
// generic element writer once per group and field. Two forms: the sale input the
// application sends to the device (ApenasTagsAplicacao) and the full coupon.
#pragma once

#include <string_view>

#include "cfe/cfe.h"
#include "cfe/descricao_grupo.h"
#include "cfe/gerador.h"

namespace tarvik::cfe {

enum TTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };

struct TCFeWOpcoes {
  bool AjustarTagNro = true;
  TTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
  std::string_view Declaracao;  // written ahead of the document, as it stands
};

class TCFeW {
 public:
  explicit TCFeW(TCFe& ACFe);

  // Empties the output and writes the whole document; true when no alert was
  // collected. Sets Prod.indRegra of every item from EhCombustivel and, when the
  // signature is written, signature.URI.
  bool GerarXml(bool ApenasTagsAplicacao);

  TGerador Gerador;
  TCFe& CFe;
  TCFeWOpcoes Opcoes;

 private:
  void GerarIde();
  void GerarEmit();
  void GerarEnderEmit();
  void GerarDest();
  void GerarEntrega();
  void GerarDet();
  void GerarProd(TDetCollectionItem& item);
  void GerarImposto(const TImposto& imposto);
  // A group described as a table (grupos.h): the tax groups and the totals.
  template <class G>
  void GerarGrupo(const TGrupo<G>& grupo, const G& valores);
  void GerarTotal();
  void GerarPagto();
  void GerarInfAdic();
  void GerarObsFisco(const TobsFiscoCollection& lista, const char* id_lista, const char* id_item,
                     const char* id_texto);
  void GerarSignature();

  bool full() const { return !apenas_tags_aplicacao_; }
  bool apenas_tags_aplicacao_ = false;
};

}  // namespace tarvik::cfe
