// The sales data module against the real Firebird server and the seed of tests/fixtures.
#include "model/data_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/exceptions.h"
#include "db/database_error.h"
#include "testutil/erp_database.h"
#include "testutil/paths.h"
#include "testutil/process.h"

namespace tarvik::model {
namespace {

using testutil::ExecSql;
using testutil::OpenErpModule;
using testutil::OpenSale;

// Reads the field as text from every row, from First until Eof. This leaves the cursor past the
// last row.
std::vector<std::string> Column(TDataSet& data_set, const char* field) {
  std::vector<std::string> values;
  for (data_set.First(); !data_set.Eof(); data_set.Next())
    values.push_back(data_set.FieldByName(field).AsString());
  return values;
}

TEST(DataModuleTest, SaleWithItemsAndTotals) {
  TARVIK_REQUIRE_ERP_DATABASE();
  auto module = OpenErpModule();
  OpenSale(*module, 152);

  TDataSet& movto = module->IBDS_Movto;
  // RecordCount is unsigned, hence the 1u.
  ASSERT_EQ(movto.RecordCount(), 1u);
  EXPECT_EQ(movto.FieldByName("CODIGO").AsInteger(), 152);
  EXPECT_EQ(movto.FieldByName("NOME_VEND").AsString(), "OPERADOR CAIXA 1");
  EXPECT_EQ(movto.FieldByName("natureza").AsString(), "VENDA DE MERCADORIA");
  EXPECT_EQ(movto.FieldByName("CFOP_DENTRO").AsString(), "5.102");
  EXPECT_EQ(movto.FieldByName("NF_CPF").AsString(), "111.444.777-35");
  EXPECT_EQ(movto.FieldByName("OBSERV1").AsString(), "Obrigado pela preferência");
  EXPECT_DOUBLE_EQ(movto.FieldByName("VLR_TOTAL").AsFloat(), 40.9);
  EXPECT_DOUBLE_EQ(movto.FieldByName("VLR_DINH").AsFloat(), 50);
  EXPECT_EQ(movto.FieldByName("TIPO_RECEB").AsInteger(), 0);
  // Nulls read as the empty text or zero.
  EXPECT_TRUE(movto.FieldByName("SAT_CHAVE").IsNull());
  EXPECT_EQ(movto.FieldByName("SAT_CHAVE").AsString(), "");
  EXPECT_EQ(movto.FieldByName("SAT_NRO").AsInteger(), 0);
  EXPECT_EQ(movto.FieldByName("NF_DATA").AsDateTime(), 0);

  TDataSet& movit = module->IBDS_Movit;
  EXPECT_EQ(Column(movit, "ITEM"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(movit, "NOME_PRODUTO"),
            (std::vector<std::string>{"ARROZ AGULHINHA TIPO 1 5KG", "CAFÉ TORRADO E MOÍDO 500G"}));
  EXPECT_EQ(Column(movit, "NCM"), (std::vector<std::string>{"10063021", "09012100"}));
  EXPECT_EQ(Column(movit, "QUANT"), (std::vector<std::string>{"2", "1"}));
  // Numeric fields read as text use a comma as the decimal separator.
  EXPECT_EQ(Column(movit, "VLR_UNIT"), (std::vector<std::string>{"12,5", "15,9"}));
  EXPECT_EQ(Column(movit, "NOME_UNID"), (std::vector<std::string>{"PACOTE", "UNIDADE"}));
  EXPECT_EQ(Column(movit, "COD_CEST"), (std::vector<std::string>{"", "1709600"}));

  TDataSet& total = module->IBQ_Total;
  ASSERT_EQ(total.RecordCount(), 1u);
  // VLR_PROD matches the items: 2 × 12.5 + 15.9 = 40.9.
  EXPECT_DOUBLE_EQ(total.FieldByName("VLR_PROD").AsFloat(), 40.9);
  EXPECT_DOUBLE_EQ(total.FieldByName("VLR_ICMS").AsFloat(), 4.5);
  EXPECT_DOUBLE_EQ(total.FieldByName("BASE_ICMS").AsFloat(), 25);
}

// Items out of ITEM order, without a PROD_BARRA row, with two different bar codes; a
// sale whose employee has no row; a sale code without a row.
TEST(DataModuleTest, DetailsFollowTheMasterRow) {
  TARVIK_REQUIRE_ERP_DATABASE();
  auto module = OpenErpModule();
  // Unit 901 carries one bar code and its PROD_BARRA row carries another. The joined detail
  // therefore has two COD_BARRA columns with different values.
  ExecSql(*module,
          "INSERT INTO PROD_UNID (CODIGO, COD_PROD, COD_UNID, COD_COR, COD_BARRA) "
          "VALUES (901, 1, 1, 1, '7891000100011')");
  ExecSql(*module, "INSERT INTO PROD_BARRA (CODIGO, COD_BARRA) VALUES (901, '0000000000001')");
  ExecSql(*module,
          "INSERT INTO MOVTO (CODIGO, COD_FUNC, COD_TRIB, VLR_TOTAL) VALUES (900, 1, 1, 3)");
  // The items are inserted as 7, 3, 9 with units 2, 901 and 555. Unit 555 has no row.
  for (const char* item_and_unit : {"7, 2", "3, 901", "9, 555"})
    ExecSql(*module, std::string("INSERT INTO MOVIT (CODMOV, ITEM, COD_UNID, COD_PROD, VLR_TOTAL) "
                                 "VALUES (900, ") +
                         item_and_unit + ", 1, 1)");
  // Employee 77 has no row.
  ExecSql(*module, "INSERT INTO MOVTO (CODIGO, COD_FUNC, COD_TRIB) VALUES (901, 77, 1)");

  OpenSale(*module, 900);
  TDataSet& movit = module->IBDS_Movit;
  // The details come back in ITEM order, not in insertion order.
  EXPECT_EQ(Column(movit, "ITEM"), (std::vector<std::string>{"3", "7", "9"}));
  // Two columns are named COD_BARRA; the name finds the first, the unit's.
  int named = 0;
  for (const std::string& name : movit.FieldNames()) named += name == "COD_BARRA";
  EXPECT_EQ(named, 2);
  // FieldByName resolves to the first of the two columns, so item 3 shows the unit's code rather
  // than PROD_BARRA's. Item 9, with no unit row, reads "".
  EXPECT_EQ(Column(movit, "COD_BARRA"),
            (std::vector<std::string>{"7891000100011", "7891000100028", ""}));
  EXPECT_EQ(Column(movit, "NOME_PRODUTO")[2], "ARROZ AGULHINHA TIPO 1 5KG");  // no unit row
  // Three items of 1 each give a VLR_PROD of 3.
  EXPECT_DOUBLE_EQ(module->IBQ_Total.FieldByName("VLR_PROD").AsFloat(), 3);

  // The employee has no row: no sale row, so no items and null totals.
  OpenSale(*module, 901);
  // The sale row is joined to its employee, so a missing employee hides the sale itself, and the
  // details that follow it are empty.
  EXPECT_TRUE(module->IBDS_Movto.IsEmpty());
  EXPECT_TRUE(module->IBDS_Movit.IsEmpty());
  // A field read on an empty data set gives 0 rather than an error.
  EXPECT_EQ(module->IBDS_Movto.FieldByName("CODIGO").AsInteger(), 0);
  // The totals query still returns one row, but its sum over no items is null.
  ASSERT_EQ(module->IBQ_Total.RecordCount(), 1u);
  EXPECT_TRUE(module->IBQ_Total.FieldByName("VLR_PROD").IsNull());

  // Reopening a sale that has rows after an empty one brings its details back.
  OpenSale(*module, 152);
  EXPECT_EQ(module->IBDS_Movit.RecordCount(), 2u);
}

TEST(DataModuleTest, CompanyQueryExposesTheFieldList) {
  TARVIK_REQUIRE_ERP_DATABASE();
  auto module = OpenErpModule();
  TDataSet& empresa = module->IBQ_Empresa;
  empresa.Open();
  EXPECT_EQ(empresa.FieldNames(), (std::vector<std::string>{"CODIGO",
                                                            "RAZAO_SOCIAL",
                                                            "FANTASIA",
                                                            "ENDERECO",
                                                            "BAIRRO",
                                                            "COD_CID",
                                                            "CEP",
                                                            "FONE",
                                                            "FAX",
                                                            "E_MAIL",
                                                            "CONTATO",
                                                            "INSC_EST",
                                                            "CNPJ",
                                                            "INSC_MUN",
                                                            "COD_CLIENTE",
                                                            "COD_MOTORISTA",
                                                            "COD_TRIB_VENDA",
                                                            "COD_PRODUTO",
                                                            "COD_ENT_ESTOQ",
                                                            "COD_SAI_ESTOQ",
                                                            "NIVEL",
                                                            "FINANCEIRO",
                                                            "ATUALIZA_PRECO",
                                                            "FLG_JUROS",
                                                            "PRAZO_JUROS",
                                                            "PORC_JUROS",
                                                            "FLG_IMPRESSAO",
                                                            "FLG_CAIXA",
                                                            "SENHAX",
                                                            "SENHAX2",
                                                            "COMISSAO_VEND",
                                                            "COMISSAO_INSTAL",
                                                            "FLG_BOLETO",
                                                            "COD_PRODUTO2",
                                                            "SENHAX3",
                                                            "FLG_NFE",
                                                            "FLG_SIMPLES",
                                                            "CNAE",
                                                            "SMS_USUARIO",
                                                            "SMS_SENHA",
                                                            "CONSULTA_CODIGO",
                                                            "CONSULTA_SENHA",
                                                            "EMAIL_LOGIN",
                                                            "EMAIL_SENHA",
                                                            "EMAIL_SMTP",
                                                            "EMAIL_PORTA",
                                                            "EMAIL_SSL",
                                                            "EMAIL_TLS",
                                                            "FLG_FISCAL",
                                                            "PORC_CHPRE",
                                                            "OBSERV_PEDIDO",
                                                            "PORC_MULTA",
                                                            "FOTO_TELA",
                                                            "CREDITO_ICMS",
                                                            "LOGOTIPO",
                                                            "NOME_CID",
                                                            "UF",
                                                            "COD_IBGE"}));
  // The seed company 1 stores its CNPJ with punctuation, the city comes through a join, and the
  // logo is null.
  ASSERT_TRUE(empresa.Locate("CODIGO", 1));
  EXPECT_EQ(empresa.FieldByName("FLG_SIMPLES").AsString(), "N");  // CHAR(1): one character
  EXPECT_EQ(empresa.FieldByName("CNPJ").AsString(), "61.099.008/0001-41");
  EXPECT_EQ(empresa.FieldByName("NOME_CID").AsString(), "SÃO PAULO");
  EXPECT_EQ(empresa.FieldByName("COD_IBGE").AsInteger(), 3550308);
  EXPECT_TRUE(empresa.FieldByName("LOGOTIPO").IsNull());

  // A second company (not committed), whose binary logo comes back byte for byte.
  ExecSql(*module,
          "INSERT INTO EMPRESA (CODIGO, RAZAO_SOCIAL, COD_CID, NIVEL, FINANCEIRO, "
          "ATUALIZA_PRECO, FLG_JUROS, PRAZO_JUROS, PORC_JUROS, FLG_IMPRESSAO, FLG_CAIXA, "
          "COMISSAO_VEND, COMISSAO_INSTAL, FLG_BOLETO, FLG_NFE, FLG_SIMPLES, FLG_FISCAL, "
          "PORC_CHPRE, PORC_MULTA, LOGOTIPO) VALUES (902, 'FILIAL', 1, 19, 'S', 'N', 'N', "
          "0, 0, 'S', 'S', 0, 0, 'N', 'N', 'S', 'S', 0, 0, x'FFD8FF00E0')");
  // The query is closed and reopened so that it sees the row inserted by the same transaction.
  empresa.Close();
  empresa.Open();
  ASSERT_TRUE(empresa.Locate("CODIGO", 902));
  // The expected string is built with an explicit length of 5 because it holds a zero byte.
  // AsBytes returns the bytes past that zero byte as well.
  EXPECT_EQ(empresa.FieldByName("LOGOTIPO").AsBytes(), std::string("\xFF\xD8\xFF\x00\xE0", 5));
  EXPECT_EQ(empresa.FieldByName("NIVEL").AsInteger(), 19);
  // No such company: the query stays where it was.
  EXPECT_FALSE(empresa.Locate("CODIGO", 99));
  EXPECT_EQ(empresa.FieldByName("CODIGO").AsInteger(), 902);
}

TEST(DataModuleTest, DeviceDataEvents) {
  TARVIK_REQUIRE_ERP_DATABASE();
  {
    auto module = OpenErpModule();
    // The activation code and the signature come from the parameters table, and opening the module
    // already activates both the parameters and the company data sets.
    EXPECT_EQ(module->PdvSAT1GetcodigoDeAtivacao(), "12345678");
    EXPECT_EQ(module->PdvSAT1GetsignAC(), "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    EXPECT_TRUE(module->IBDS_Parametros.Active());
    EXPECT_TRUE(module->IBQ_Empresa.Active());
  }
  {
    // The signature of DudezeRuduz.ini wins, handed over in Windows-1252.
    auto module = OpenErpModule("ASSINATURA DA AÇÃO");
    EXPECT_EQ(module->PdvSAT1GetsignAC(), "ASSINATURA DA A\xC7\xC3O");
  }
  {
    auto module = OpenErpModule();
    // With no parameter rows, both events return "" rather than failing.
    ExecSql(*module, "DELETE FROM PARAMETROS");
    EXPECT_EQ(module->PdvSAT1GetcodigoDeAtivacao(), "");
    EXPECT_EQ(module->PdvSAT1GetsignAC(), "");
  }
  // A module whose database was never opened fails the event with EDatabaseError.
  TDataModule1 closed;
  EXPECT_THROW(closed.PdvSAT1GetcodigoDeAtivacao(), EDatabaseError);
}

TEST(DataModuleTest, ErrorsOfNamesAndConversions) {
  TARVIK_REQUIRE_ERP_DATABASE();
  auto module = OpenErpModule();
  OpenSale(*module, 152);
  TDataSet& movto = module->IBDS_Movto;
  try {
    movto.FieldByName("NAO_EXISTE");
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    // The message names the missing field in Portuguese.
    EXPECT_STREQ(error.what(), "Campo 'NAO_EXISTE' não encontrado");
  }
  EXPECT_THROW(movto.ParamByName("OUTRO"), EDatabaseError);
  EXPECT_THROW(movto.FieldByName("NF_NOME").AsFloat(), base::EConvertError);
  EXPECT_THROW(movto.FieldByName("NF_NOME").AsInteger(), base::EConvertError);
  // Text holding a number converts to a float with a dot as the decimal separator.
  EXPECT_EQ(movto.FieldByName("CFOP_DENTRO").AsFloat(), 5.102);  // text holding a number

  module->IBQ_PesqAux.SetSQL({"select cfop_dentro from tributo where codigo = :codigo "});
  module->IBQ_PesqAux.ParamByName("codigo").SetAsString("um");
  // The parameter accepts any text, and the bad value fails only when the server runs the query.
  EXPECT_THROW(module->IBQ_PesqAux.Open(), EDatabaseError);  // the server's conversion error
  module->IBQ_PesqAux.SetSQL({"SELECT * FROM NAO_EXISTE"});
  EXPECT_THROW(module->IBQ_PesqAux.Open(), EDatabaseError);
}

// Parameters are ":NAME" outside literals and comments.
TEST(DataModuleTest, ParametersOutsideLiterals) {
  TARVIK_REQUIRE_ERP_DATABASE();
  auto module = OpenErpModule();
  TDataSet& query = module->IBQ_PesqAux;
  query.SetSQL({"SELECT ':NAO' AS A, 'it''s :NAO' AS B, CAST(:SIM AS VARCHAR(10)) AS C",
                "FROM RDB$DATABASE /* :NAO */ -- :NAO"});
  // A name inside a string literal, a block comment or a line comment is not a parameter, so
  // looking it up fails.
  EXPECT_THROW(query.ParamByName("NAO"), EDatabaseError);
  // Parameter lookup ignores case: "sim" finds :SIM.
  query.ParamByName("sim").SetAsString("ação");
  query.Open();
  EXPECT_EQ(query.FieldByName("A").AsString(), ":NAO");
  EXPECT_EQ(query.FieldByName("B").AsString(), "it's :NAO");
  // The doubled quote in B comes back as a single quote, and the UTF-8 parameter round-trips
  // unchanged.
  EXPECT_EQ(query.FieldByName("C").AsString(), "ação");
}

// The update an accepted coupon writes, with :DATA used twice, seen after reopening
// (on a sale of its own, not committed, so that other tests never meet its lock).
TEST(DataModuleTest, UpdateOfTheSaleRow) {
  TARVIK_REQUIRE_ERP_DATABASE();
  auto module = OpenErpModule();
  ExecSql(*module, "INSERT INTO MOVTO (CODIGO, COD_FUNC, COD_TRIB) VALUES (930, 1, 1)");
  TDataSet& update = module->IBQ_PesqAux;
  update.SetSQL({
      "UPDATE MOVTO SET SERIE = :SERIE, SAT_STATUS = :STATUS, SAT_NRO = :NRO,",
      "SAT_CAMINHO = :CAM, SAT_CHAVE = :CHAVE, NF_DATA = :DATA, NF_DATA_SAIDA = :DATA, "
      "NF_HORA = :HORA",
      "WHERE CODIGO = :CODIGO",
  });
  update.ParamByName("CODIGO").SetAsInteger(930);
  update.ParamByName("SERIE").SetAsString("0");
  update.ParamByName("STATUS").SetAsString("ENVIADA");
  update.ParamByName("NRO").SetAsInteger(123);
  update.ParamByName("CAM").SetAsString("\\\\CAIXA1\\ZEL\\LUDRA\\Vendas");
  update.ParamByName("CHAVE").SetAsString("35261261099008000141590001234560001234567897");
  // A parameter used twice, :DATA, is set once and fills both places.
  update.ParamByName("DATA").SetAsDateTime(base::EncodeDate(2026, 12, 15));
  update.ParamByName("HORA").SetAsDateTime(base::EncodeTime(14, 30, 5));
  // ExecSQL returns the number of rows changed.
  EXPECT_EQ(update.ExecSQL(), 1);

  OpenSale(*module, 930);
  TDataSet& movto = module->IBDS_Movto;
  EXPECT_EQ(movto.FieldByName("SAT_STATUS").AsString(), "ENVIADA");
  EXPECT_EQ(movto.FieldByName("SERIE").AsString(), "0");
  EXPECT_EQ(movto.FieldByName("SAT_NRO").AsInteger(), 123);
  EXPECT_EQ(movto.FieldByName("SAT_CAMINHO").AsString(), "\\\\CAIXA1\\ZEL\\LUDRA\\Vendas");
  // Read back as text, a date is dd/mm/yyyy and a time is hh:nn:ss.
  EXPECT_EQ(movto.FieldByName("NF_DATA").AsString(), "15/12/2026");
  EXPECT_EQ(movto.FieldByName("NF_DATA_SAIDA").AsDateTime(), base::EncodeDate(2026, 12, 15));
  EXPECT_EQ(movto.FieldByName("NF_HORA").AsString(), "14:30:05");

  // After the rollback the row inserted by this test is gone, so reopening finds no sale.
  module->IBT_Ludra.Rollback();
  OpenSale(*module, 930);
  EXPECT_TRUE(movto.IsEmpty());
}

// A module destroyed without a commit leaves nothing behind; a commit stays.
TEST(DataModuleTest, OnlyCommittedWorkStays) {
  TARVIK_REQUIRE_ERP_DATABASE();
  // Each count opens its own module, so it sees only work that was committed.
  auto count = [](int codigo) {
    auto module = OpenErpModule();
    OpenSale(*module, codigo);
    return module->IBDS_Movto.RecordCount();
  };
  {
    auto module = OpenErpModule();
    // The module is destroyed at the end of this block without a commit, which discards the
    // insert.
    ExecSql(*module, "INSERT INTO MOVTO (CODIGO, COD_FUNC, COD_TRIB) VALUES (910, 1, 1)");
  }
  EXPECT_EQ(count(910), 0u);
  {
    auto module = OpenErpModule();
    ExecSql(*module, "DELETE FROM MOVTO WHERE CODIGO = 911");  // left by a run that failed
    ExecSql(*module, "INSERT INTO MOVTO (CODIGO, COD_FUNC, COD_TRIB) VALUES (911, 1, 1)");
    module->IBT_Ludra.Commit();
  }
  EXPECT_EQ(count(911), 1u);
  auto module = OpenErpModule();
  // The committed row is deleted and committed again so that later runs start clean.
  ExecSql(*module, "DELETE FROM MOVTO WHERE CODIGO = 911");
  module->IBT_Ludra.Commit();
}

// The ERP's transaction: another request's commit is seen at once (read committed), and
// a row another request holds fails at once instead of waiting (no wait).
TEST(DataModuleTest, ReadCommittedNoWait) {
  TARVIK_REQUIRE_ERP_DATABASE();
  {
    auto setup = OpenErpModule();
    ExecSql(*setup, "DELETE FROM MOVTO WHERE CODIGO = 920");  // left by a run that failed
    ExecSql(*setup,
            "INSERT INTO MOVTO (CODIGO, COD_FUNC, COD_TRIB, OBSERV2) VALUES (920, 1, 1, 'a')");
    setup->IBT_Ludra.Commit();
  }
  auto first = OpenErpModule();
  auto second = OpenErpModule();
  OpenSale(*first, 920);
  // The second module now holds an uncommitted change to row 920.
  ExecSql(*second, "UPDATE MOVTO SET OBSERV2 = 'b' WHERE CODIGO = 920");

  // The conflicting update runs on another thread so that, if it waited instead of failing, the
  // test could still go on after 10 seconds.
  auto update = std::async(std::launch::async, [&] {
    ExecSql(*first, "UPDATE MOVTO SET OBSERV2 = 'c' WHERE CODIGO = 920");
  });
  if (update.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Rolling back the second transaction releases the row so that a blocked update returns.
    second->IBT_Ludra.Rollback();  // lets the waiting update end
    update.wait();
    FAIL() << "the update waited for the other transaction";
  }
  // With no wait, the first module's update fails at once with a lock conflict.
  EXPECT_THROW(update.get(), EDatabaseError);

  second->IBT_Ludra.Commit();
  OpenSale(*first, 920);
  // Once the second module has committed, the first one sees "b" without a new transaction.
  EXPECT_EQ(first->IBDS_Movto.FieldByName("OBSERV2").AsString(), "b");
  // The first module's transaction is rolled back before cleanup.
  first->IBT_Ludra.Rollback();

  auto cleanup = OpenErpModule();
  ExecSql(*cleanup, "DELETE FROM MOVTO WHERE CODIGO = 920");
  cleanup->IBT_Ludra.Commit();
}

// With no server, the database name is a local file opened by the embedded engine.
TEST(DataModuleTest, EmbeddedDatabaseFile) {
  testutil::TempDir dir;
  std::filesystem::path file = dir / "erp.fdb";
  testutil::CommandResult created = testutil::RunCommand(
      testutil::source_dir() / "scripts" / "create-erp-db.sh", {file.string()}, dir.path());
  ASSERT_EQ(created.status, 0) << created.output;
  TDataModule1 module;
  module.IBD_Ludra.DatabaseName = file.string();
  // Parameter keys are accepted in mixed case, as "Password" shows.
  module.IBD_Ludra.Params = {"USER_NAME=SYSDBA", "Password=masterkey"};
  module.IBD_Ludra.Open();
  OpenSale(module, 152);
  EXPECT_EQ(module.IBDS_Movit.RecordCount(), 2u);
  EXPECT_EQ(module.PdvSAT1GetcodigoDeAtivacao(), "12345678");
}

TEST(DataModuleTest, UnreachableDatabase) {
  TDataModule1 module;
  // The name is in host/port:path form, pointing at port 1 and at a path that does not exist.
  module.IBD_Ludra.DatabaseName = "127.0.0.1/1:/nao/existe.fdb";
  module.IBD_Ludra.Params = {"user_name=SYSDBA", "password=x"};
  EXPECT_THROW(module.IBD_Ludra.Open(), EDatabaseError);
  EXPECT_FALSE(module.IBD_Ludra.Connected());
  // A data set on the database that failed to connect also fails to open, with the same exception
  // type.
  EXPECT_THROW(module.IBDS_Movto.Open(), EDatabaseError);
}

}  // namespace
}  // namespace tarvik::model
