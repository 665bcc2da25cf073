#include "testutil/instalacao_nfce.h"

#include "testutil/erp_database.h"
#include "testutil/venda_fixture.h"

namespace tarvik::model::testing {

namespace fs = std::filesystem;

void CriarEmpresaDoCertificado() {
  const std::string colunas =
      "RAZAO_SOCIAL, FANTASIA, ENDERECO, BAIRRO, COD_CID, CEP, FONE, E_MAIL, INSC_EST, "
      "INSC_MUN, COD_TRIB_VENDA, NIVEL, FINANCEIRO, ATUALIZA_PRECO, FLG_JUROS, PRAZO_JUROS, "
      "PORC_JUROS, FLG_IMPRESSAO, FLG_CAIXA, COMISSAO_VEND, COMISSAO_INSTAL, FLG_BOLETO, "
      "FLG_NFE, FLG_SIMPLES, CNAE, FLG_FISCAL, PORC_CHPRE, PORC_MULTA, CREDITO_ICMS";
  auto modulo = testutil::OpenErpModule();
  const std::string codigo = std::to_string(kEmpresaNfce);
  testutil::ExecSql(*modulo, "DELETE FROM EMPRESA WHERE CODIGO = " + codigo);
  testutil::ExecSql(*modulo, "INSERT INTO EMPRESA (CODIGO, CNPJ, " + colunas + ") SELECT " +
                                 codigo + ", '12.345.678/0001-95', " + colunas +
                                 " FROM EMPRESA WHERE CODIGO = 1");
  modulo->IBT_Ludra.Commit();
}

void PrepararInstalacaoNfce(const fs::path& instalacao, const fs::path& ibptax,
                            const testutil::AutorizadorNfce& autorizador, int numero_inicial) {
  const fs::path pki = testutil::pki_nfce();
  fs::create_directories(instalacao / "certificados");
  fs::copy(ibptax, instalacao / "IBPTax", fs::copy_options::recursive);
  fs::copy_file(pki / "a1.pfx", instalacao / "certificados" / "empresa a1.pfx");
  testutil::write_file(
      instalacao / "DudezeRuduz.ini",
      IniDeTeste("Empresa=" + std::to_string(kEmpresaNfce) + "\r\n") +
          "[NFCe]\r\nAmbiente=2\r\nSerie=1\r\nNumeroInicial=\"" + std::to_string(numero_inicial) +
          "\"\r\nIdCSC=\"" + testutil::AutorizadorNfce::kIdToken + "\"\r\nCSC=\"" +
          testutil::AutorizadorNfce::kCsc +
          "\"\r\nCertificado=\"certificados/empresa a1.pfx\"\r\nSenhaCertificado=\"" +
          testutil::senha_a1() + "\"\r\nACAutoridade=" + (pki / "ac.pem").string() +
          "\r\nURLAutorizacao=" + autorizador.Url("NFeAutorizacao4") +
          "\r\nURLConsulta=" + autorizador.Url("NFeConsultaProtocolo4") +
          "\r\nURLEvento=" + autorizador.Url("NFeRecepcaoEvento4") +
          "\r\nURLInutilizacao=" + autorizador.Url("NFeInutilizacao4") + "\r\nTempoLimite=30\r\n");
}

}  // namespace tarvik::model::testing
