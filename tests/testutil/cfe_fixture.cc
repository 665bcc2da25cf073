/*
 * Builds a CFe coupon in memory for tests: MakeCoupon fills identification, emitter and two items
 * through AddItem, then sets totals and one cash payment to match those items. Tests change fields
 * on the returned object.
 */
#include "testutil/cfe_fixture.h"

#include <string>

namespace tarvik::testutil {

using base::Currency;

// Appends through Det.New and returns the new item for further changes; quantity is 1, so vProd
// and vItem both equal value after Currency::FromDouble. For n 1, cProd is "P1001".
cfe::TDetCollectionItem& AddItem(cfe::TCFe& cfe, int n, double value) {
  cfe::TDetCollectionItem& det = cfe.Det.New();
  det.nItem = n;
  det.Prod.cProd = "P" + std::to_string(1000 + n);
  det.Prod.xProd = "PRODUTO DE TESTE " + std::to_string(n);
  det.Prod.uCom = "UN";
  det.Prod.qCom = Currency(1);
  det.Prod.vUnCom = value;
  det.Prod.vProd = Currency::FromDouble(value);
  det.Prod.vItem = det.Prod.vProd;
  return det;
}

std::unique_ptr<cfe::TCFe> MakeCoupon() {
  auto cfe = std::make_unique<cfe::TCFe>();
  cfe->infCFe.ID = "35241260892858000130590014453640106945747522";
  cfe->ide.cUF = 35;
  cfe->ide.nserieSAT = 1445364;
  cfe->ide.nCFe = 10694;
  cfe->ide.tpAmb = cfe::taProducao;
  cfe->ide.SetDataHoraEmissao(base::EncodeDateTime({2024, 12, 28}, {8, 32, 57}));
  cfe->ide.assinaturaQRCODE = "Gf0GBKOFWpBWS3fTjyZEVqDiThhWBIshySV79Li8gNDD/xnwDKdcLYusB+ed==";
  cfe->Emit.CNPJ = "60892858000130";
  cfe->Emit.xNome = "LOJA BRASIL COMERCIO DE PECAS LTDA";
  cfe->Emit.xFant = "LOJA BRASIL";
  cfe->Emit.EnderEmit.xLgr = "ALAMEDA BARAO DE LIMEIRA";
  cfe->Emit.EnderEmit.nro = "191";
  cfe->Emit.EnderEmit.xBairro = "CAMPOS ELISEOS";
  cfe->Emit.EnderEmit.xMun = "SAO PAULO";
  cfe->Emit.EnderEmit.CEP = 1202001;
  cfe->Emit.IE = "103583675116";
  cfe->Emit.IM = "10162690";
  cfe->Emit.cRegTrib = cfe::RTRegimeNormal;
  // AddItem leaves totals alone, so vProd, vCFe and the payment are set by hand to 12.10 + 11.80 =
  // 23.90; changing an item here means updating all three.
  AddItem(*cfe, 1, 12.10);
  AddItem(*cfe, 2, 11.80);
  cfe->Total.ICMSTot.vProd = Currency::FromDouble(23.90);
  cfe->Total.vCFe = Currency::FromDouble(23.90);
  cfe::TMPCollectionItem& pagto = cfe->Pagto.New();
  pagto.cMP = cfe::mpDinheiro;
  pagto.vMP = Currency::FromDouble(23.90);
  return cfe;
}

}  // namespace tarvik::testutil
