/*
 * TDataModule1 prepares the queries for a sale: the MOVTO header, its MOVIT items and its tax
 * totals, the last two tied to the header, plus the parameter and company rows. It also lays out
 * the receipt and wires the SAT component's two credential callbacks to methods that read the
 * parameter row. The constructor only sets SQL and wiring; the credential methods open the
 * datasets they need themselves. The destructor unloads the SAT library.
 */
#include "model/data_module.h"

#include <utility>

#include "base/code_page.h"

namespace tarvik::model {

// The signature is copied once, at construction, so it keeps the value the configuration had at
// that moment.
TDataModule1::TDataModule1(const TConfiguracao& config) : sAssinatura_(config.Sat.Assinatura) {
  IBDS_Parametros.SetSQL({
      "SELECT *",
      "FROM PARAMETROS",
  });
  IBDS_Movto.SetSQL({
      "SELECT A.*, C.NOME NOME_VEND, D.NATUREZA, D.CFOP_DENTRO, D.CFOP_FORA",
      "FROM MOVTO A, FUNCIONARIO C, TRIBUTO D",
      "WHERE A.CODIGO = :CODIGO",
      "AND C.CODIGO = A.COD_FUNC",
      "AND D.CODIGO = A.COD_TRIB",
  });
  IBDS_Movit.SetSQL({
      "SELECT A.*, B.NOME NOME_PRODUTO, B.MARCA, B.LOCALIZACAO, B.FLG_TIPO, B.OBSERVACAO, "
      "B.OBSERVACAO2, B.NCM, B.COD_CEST, B.COD_CST, B.COD_CSOSN, B.CST_PIS, B.CST_COFINS, "
      "B.SIT_TRIB, B.PORC_PIS, B.PORC_COFINS, B.COD_ANP, C.NOME NOME_VEND, D.NOME NOME_INST, "
      "E.COD_BARRA, E.COD_UNID, E.COD_COR,",
      "F.NOME NOME_UNID, G.NOME NOME_COR, H.COD_BARRA",
      "FROM MOVIT A",
      "LEFT OUTER JOIN PRODUTO B ON B.CODIGO = A.COD_PROD",
      "LEFT OUTER JOIN FUNCIONARIO C ON C.CODIGO = A.COD_VENDEDOR",
      "LEFT OUTER JOIN FUNCIONARIO D ON D.CODIGO = A.COD_INSTALADOR",
      "LEFT OUTER JOIN PROD_UNID E ON E.CODIGO = A.COD_UNID",
      "LEFT OUTER JOIN UNIDADE F ON F.CODIGO = E.COD_UNID",
      "LEFT OUTER JOIN COR G ON G.CODIGO = E.COD_COR",
      "LEFT OUTER JOIN PROD_BARRA H ON H.CODIGO = A.COD_UNID",
      "WHERE A.CODMOV = :CODIGO ORDER BY A.ITEM",
  });
  IBQ_Total.SetSQL({
      "SELECT SUM(B.VLR_ICMS) VLR_ICMS, ",
      "               SUM(B.VLR_SUBST) VLR_SUBST,",
      "               SUM(B.VLR_IPI) VLR_IPI, ",
      "               SUM(B.VLR_ISS) VLR_ISS, ",
      "               SUM(B.VLR_TOTAL) VLR_PROD,",
      "               SUM(B.BASE_ICMS) BASE_ICMS,",
      "               SUM(B.BASE_SUBST) BASE_SUBST",
      "FROM MOVTO A, MOVIT B",
      "WHERE A.CODIGO = B.CODMOV",
      "AND A.CODIGO = :CODIGO",
  });
  IBQ_Empresa.SetSQL({
      "SELECT A.*, B.NOME NOME_CID, B.UF, B.COD_IBGE",
      "FROM EMPRESA A, CIDADE B",
      "WHERE A.COD_CID = B.CODIGO",
  });
  // Both details take the same :CODIGO parameter as IBDS_Movto, to which they are bound as master.
  IBDS_Movit.SetMaster(&IBDS_Movto);
  IBQ_Total.SetMaster(&IBDS_Movto);

  PdvSATExtrato1.SetNomeDocumento("satcfe.pdf");
  PdvSATExtrato1.Sistema = config.Extrato.Site;
  PdvSATExtrato1.MargemSuperior = 2;
  PdvSATExtrato1.MargemInferior = 4;
  PdvSATExtrato1.MargemEsquerda = 2;
  PdvSATExtrato1.MargemDireita = 2;
  PdvSATExtrato1.LarguraBobina = 302;
  PdvSATExtrato1.FormularioContinuo = true;
  PdvSATExtrato1.MsgAppQRCode = receipt::TPdvSATExtratoClass::MensagemAppQRCode(35);

  PdvSAT1.SetExtrato(&PdvSATExtrato1);
  PdvSAT1.ConfigArquivos().PrefixoArqCFe = "AD";
  PdvSAT1.ConfigArquivos().PrefixoArqCFeCanc = "ADC";
  // The callbacks capture this. PdvSAT1 is a member of the same object, so it cannot outlive them.
  PdvSAT1.OnGetcodigoDeAtivacao = [this](std::string& chave) {
    chave = PdvSAT1GetcodigoDeAtivacao();
  };
  PdvSAT1.OnGetsignAC = [this](std::string& chave) { chave = PdvSAT1GetsignAC(); };
}

TDataModule1::~TDataModule1() {
  try {
    // DesInicializar's errors are caught because a destructor must not throw.
    PdvSAT1.DesInicializar();
  } catch (...) {
    // A library that fails to unload leaves nothing to give back.
  }
}

std::string TDataModule1::PdvSAT1GetcodigoDeAtivacao() {
  IBDS_Parametros.Open();
  // The column is converted from UTF-8 to the Windows-1252 text the device takes.
  return base::Utf8ToAnsi(IBDS_Parametros.FieldByName("SAT_ATIVACAO").AsString());
}

std::string TDataModule1::PdvSAT1GetsignAC() {
  IBDS_Parametros.Open();
  // The company row is opened even when the INI signature is used, so it is loaded either way.
  IBQ_Empresa.Open();
  // A non-blank [Sat] Assinatura takes priority over PARAMETROS.SAT_ASSINATURA.
  if (!sAssinatura_.empty()) return base::Utf8ToAnsi(sAssinatura_);
  return base::Utf8ToAnsi(IBDS_Parametros.FieldByName("SAT_ASSINATURA").AsString());
}

}  // namespace tarvik::model
