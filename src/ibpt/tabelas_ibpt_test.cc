#include "ibpt/tabelas_ibpt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "testutil/paths.h"

namespace tarvik::ibpt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A one-row table whose federal rate is `taxa` (four characters keep the size).
std::string tabela(const char* taxa) {
  return std::string(
             "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;"
             "vigenciainicio;vigenciafim;chave;versao;fonte\r\n"
             "73181500;;0;Parafusos;") +
         taxa + ";17.44;18.00;0.00;20/06/2026;31/07/2026;42CA5A;26.1.L;IBPT\r\n";
}

// Rewrites the file in place (same inode) and puts its time stamp back at `quando`.
void reescrever(const fs::path& arquivo, const std::string& texto, fs::file_time_type quando) {
  std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << texto;
  fs::last_write_time(arquivo, quando);
}

double federal(const TPdvIBPTax& t) { return t.Localizar("73181500", false)->FederalNacional; }

TEST(TabelasIBPT, AnUnchangedFileIsReadOnceAndAChangedOneAgain) {
  testutil::TempDir pasta;
  const fs::path arquivo = pasta / "IBPTax com espaço.csv";
  const auto antigo = fs::file_time_type::clock::now() - 60s;
  reescrever(arquivo, tabela("13.45"), antigo);
  TTabelasIBPT tabelas;
  auto primeira = tabelas.Abrir(arquivo);
  EXPECT_DOUBLE_EQ(federal(*primeira), 13.45);
  EXPECT_EQ(tabelas.Abrir(arquivo), primeira);  // the very same table: not read again

  // Each change of identity is seen: the time stamp, the size, another file by rename.
  reescrever(arquivo, tabela("14.45"), antigo + 1s);
  EXPECT_DOUBLE_EQ(federal(*tabelas.Abrir(arquivo)), 14.45);
  reescrever(arquivo, tabela("14.5"), antigo + 1s);
  EXPECT_DOUBLE_EQ(federal(*tabelas.Abrir(arquivo)), 14.5);
  reescrever(pasta / "nova", tabela("15.45"), antigo + 1s);
  reescrever(arquivo, tabela("14.45"), antigo + 1s);
  auto antes = tabelas.Abrir(arquivo);
  fs::rename(pasta / "nova", arquivo);
  EXPECT_DOUBLE_EQ(federal(*tabelas.Abrir(arquivo)), 15.45);
  EXPECT_DOUBLE_EQ(federal(*antes), 14.45);  // a table handed out stays as it was
}

TEST(TabelasIBPT, AFileRewrittenWithinTheSameSecondWithTheSameSizeIsSeen) {
  testutil::TempDir pasta;
  const fs::path arquivo = pasta / "IBPTax.csv";
  const auto agora = fs::file_time_type::clock::now();
  reescrever(arquivo, tabela("13.45"), agora);
  TTabelasIBPT tabelas;
  auto primeira = tabelas.Abrir(arquivo);
  EXPECT_EQ(tabelas.Abrir(arquivo), primeira);  // same bytes: kept
  reescrever(arquivo, tabela("99.99"), agora);  // same inode, size and time stamp
  EXPECT_DOUBLE_EQ(federal(*tabelas.Abrir(arquivo)), 99.99);
}

TEST(TabelasIBPT, AMissingFileFailsAsTheTableDoesAndIsReadOnceBack) {
  testutil::TempDir pasta;
  const fs::path arquivo = pasta / "IBPTax.csv";
  TTabelasIBPT tabelas;
  reescrever(arquivo, tabela("13.45"), fs::file_time_type::clock::now() - 60s);
  tabelas.Abrir(arquivo);
  fs::remove(arquivo);
  EXPECT_THROW(tabelas.Abrir(arquivo), EPdvIBPTax);
  reescrever(arquivo, tabela("13.45"), fs::file_time_type::clock::now() - 60s);
  EXPECT_DOUBLE_EQ(federal(*tabelas.Abrir(arquivo)), 13.45);
  reescrever(arquivo, "", fs::file_time_type::clock::now() - 60s);
  EXPECT_THROW(tabelas.Abrir(arquivo), EPdvIBPTax);  // no line at all
}

}  // namespace
}  // namespace tarvik::ibpt
