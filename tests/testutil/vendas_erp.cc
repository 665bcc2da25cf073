/*
 * Writes seed-based rows into the ERP database and reads back what the service recorded there.
 * Each writer opens its own module through OpenErpModule, runs its statements in that module's
 * IBT_Ludra transaction and commits once at the end, so a helper's changes land together.
 */
#include "testutil/vendas_erp.h"

#include <algorithm>
#include <vector>

#include "base/base64.h"
#include "model/data_module.h"
#include "testutil/erp_database.h"

namespace tarvik::testutil {

// A range of one: the same delete-then-copy as the range form.
void CopiarVenda152(int codigo) { CopiarVendas152(codigo, 1); }

namespace {

// Removes the sales `de` .. `ate` and their items, in the module's transaction.
void apagar_vendas(model::TDataModule1& module, const std::string& de, const std::string& ate) {
  // Items are removed before the sale rows; together the two deletes let a copy replace earlier
  // rows with the same codes, so a rerun does not duplicate them.
  ExecSql(module, "DELETE FROM MOVIT WHERE CODMOV BETWEEN " + de + " AND " + ate);
  ExecSql(module, "DELETE FROM MOVTO WHERE CODIGO BETWEEN " + de + " AND " + ate);
}

}  // namespace

void ApagarVenda(int codigo) {
  auto module = OpenErpModule();
  apagar_vendas(*module, std::to_string(codigo), std::to_string(codigo));
  module->IBT_Ludra.Commit();
}

void CopiarVendas152(int primeiro, int quantidade) {
  auto module = OpenErpModule();
  // Firebird recurses at most 1024 levels: the codes come in blocks.
  constexpr int kBloco = 1000;
  // E.g. primeiro 1, quantidade 2500: the blocks are 1..1000, 1001..2000 and 2001..2500, since fim
  // is capped at primeiro + quantidade - 1. A quantidade of 0 or less runs no block and commits
  // nothing new.
  for (int inicio = primeiro; inicio < primeiro + quantidade; inicio += kBloco) {
    const int fim = std::min(primeiro + quantidade, inicio + kBloco) - 1;
    const std::string de = std::to_string(inicio), ate = std::to_string(fim);
    // The recursive CTE yields one row per code from de to ate, starting from the single row of
    // RDB$DATABASE; joined with sale 152's row or items, it gives one copy per code.
    const std::string codigos = "WITH RECURSIVE N (C) AS (SELECT " + de +
                                " FROM RDB$DATABASE UNION ALL SELECT C + 1 FROM N WHERE C < " +
                                ate + ") ";
    apagar_vendas(*module, de, ate);
    ExecSql(*module,
            "INSERT INTO MOVTO (CODIGO, COD_FUNC, COD_TRIB, NRO_ECF, NF_CPF, NF_NOME, "
            "VLR_DESC, VLR_ACRES, VLR_TOTAL, VLR_DINH, TIPO_RECEB, OBSERV1, OBSERV2, "
            "OBSERV3) " +
                codigos +
                "SELECT N.C, COD_FUNC, COD_TRIB, NRO_ECF, NF_CPF, NF_NOME, "
                "VLR_DESC, VLR_ACRES, VLR_TOTAL, VLR_DINH, TIPO_RECEB, OBSERV1, OBSERV2, "
                "OBSERV3 FROM MOVTO, N WHERE CODIGO = 152");
    ExecSql(*module,
            "INSERT INTO MOVIT (CODMOV, ITEM, COD_PROD, COD_UNID, COD_TRIB, "
            "COD_VENDEDOR, UNIDADE, QUANT, VLR_UNIT, VLR_TOTAL, TAXA_ICMS, BASE_ICMS, "
            "VLR_ICMS, OBSERV) " +
                codigos +
                "SELECT N.C, ITEM, COD_PROD, COD_UNID, COD_TRIB, "
                "COD_VENDEDOR, UNIDADE, QUANT, VLR_UNIT, VLR_TOTAL, TAXA_ICMS, BASE_ICMS, "
                "VLR_ICMS, OBSERV FROM MOVIT, N WHERE CODMOV = 152");
  }
  module->IBT_Ludra.Commit();
}

LinhaVenda LerVenda(int codigo) {
  auto module = OpenErpModule();
  OpenSale(*module, codigo);
  const model::TDataSet& movto = module->IBDS_Movto;
  auto text = [&](const char* c) { return movto.FieldByName(c).AsString(); };
  return LinhaVenda{text("SERIE"),
                    text("SAT_STATUS"),
                    text("SAT_CAMINHO"),
                    text("SAT_CHAVE"),
                    movto.FieldByName("SAT_NRO").AsInteger(),
                    movto.FieldByName("NF_DATA").AsDateTime(),
                    movto.FieldByName("NF_DATA_SAIDA").AsDateTime(),
                    movto.FieldByName("NF_HORA").AsDateTime()};
}

std::set<std::string> CuponsRespondidos(const Instalacao& instalacao) {
  std::set<std::string> cupons;
  for (const auto& entry :
       std::filesystem::directory_iterator(instalacao.Raiz() / "estado-sat" / "sessoes")) {
    std::vector<std::string> campos;
    std::string resposta = read_file(entry.path());
    // Splits on '|' and keeps the last piece when find returns npos: "a|06000|x" gives "a",
    // "06000", "x", and an empty file gives one empty field.
    for (size_t start = 0, bar;; start = bar + 1) {
      bar = resposta.find('|', start);
      campos.push_back(resposta.substr(start, bar - start));
      if (bar == std::string::npos) break;
    }
    // A file counts only when it has at least seven fields and field 1 is 06000; a field 6 that is
    // not valid Base64 is recorded as "?".
    if (campos.size() > 6 && campos[1] == "06000")
      cupons.insert(base::Base64Decode(campos[6]).value_or("?"));
  }
  return cupons;
}

void CriarEmpresaNfce(int codigo) {
  const std::string colunas =
      "RAZAO_SOCIAL, FANTASIA, ENDERECO, BAIRRO, COD_CID, CEP, FONE, E_MAIL, INSC_EST, "
      "INSC_MUN, COD_TRIB_VENDA, NIVEL, FINANCEIRO, ATUALIZA_PRECO, FLG_JUROS, PRAZO_JUROS, "
      "PORC_JUROS, FLG_IMPRESSAO, FLG_CAIXA, COMISSAO_VEND, COMISSAO_INSTAL, FLG_BOLETO, "
      "FLG_NFE, FLG_SIMPLES, CNAE, FLG_FISCAL, PORC_CHPRE, PORC_MULTA, CREDITO_ICMS";
  auto modulo = OpenErpModule();
  const std::string texto = std::to_string(codigo);
  // The delete lets the helper run again for the same code.
  ExecSql(*modulo, "DELETE FROM EMPRESA WHERE CODIGO = " + texto);
  // Each listed column is copied from company 1; only the code and the CNPJ are set here.
  ExecSql(*modulo, "INSERT INTO EMPRESA (CODIGO, CNPJ, " + colunas + ") SELECT " + texto +
                       ", '12.345.678/0001-95', " + colunas + " FROM EMPRESA WHERE CODIGO = 1");
  modulo->IBT_Ludra.Commit();
}

void DefinirOBSERV3(int venda, const std::string& texto) {
  auto module = OpenErpModule();
  ExecSql(*module,
          "UPDATE MOVTO SET OBSERV3 = '" + texto + "' WHERE CODIGO = " + std::to_string(venda));
  module->IBT_Ludra.Commit();
}

void ContaDeEmailDaLoja(const SmtpServer& smtp, const std::string& login, const std::string& porta,
                        int empresa) {
  auto module = OpenErpModule();
  // The account takes the server's host and its shared password, with both EMAIL_SSL and EMAIL_TLS
  // off.
  ExecSql(*module,
          "UPDATE EMPRESA SET EMAIL_SMTP = '" + smtp.Host + "', EMAIL_PORTA = '" + porta +
              "', EMAIL_LOGIN = '" + login + "', EMAIL_SENHA = '" + smtp.Password +
              "', EMAIL_SSL = 'N', EMAIL_TLS = 'N' WHERE CODIGO = " + std::to_string(empresa));
  module->IBT_Ludra.Commit();
}

}  // namespace tarvik::testutil
