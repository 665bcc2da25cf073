#include "model/caminho_local.h"

#include <gtest/gtest.h>

#include "base/ini_file.h"

namespace tarvik::model {
namespace {

TEST(CaminhoLocal, UncPathsMapToLocalFolders) {
  const base::IniFile ini = base::IniFile::Parse(
      "[Compartilhamentos]\r\n"
      "\\\\SERVIDOR01\\ZEL=/mnt/servidor zel\r\n"
      "\\\\servidor01\\zel\\TARVIK\\Vendas=\"/srv/cupons\"\r\n");
  const TCompartilhamentos shares{"CAIXA1", "/opt/Loja São Paulo/zel",
                                  ini.Section("Compartilhamentos")};
  struct Caso {
    std::string caminho;
    std::filesystem::path local;
  } casos[] = {
      // This computer's share named like the installation root is the root.
      {"\\\\CAIXA1\\ZEL\\LUDRA\\Vendas\\AD1.xml", "/opt/Loja São Paulo/zel/LUDRA/Vendas/AD1.xml"},
      {"\\\\caixa1\\zel\\x", "/opt/Loja São Paulo/zel/x"},
      // The longest configured prefix wins, whole components only, any case.
      {"\\\\SERVIDOR01\\ZEL\\TARVIK\\Vendas\\AD2.xml", "/srv/cupons/AD2.xml"},
      {"\\\\SERVIDOR01\\ZEL\\LUDRA\\AD3.xml", "/mnt/servidor zel/LUDRA/AD3.xml"},
      {"\\\\SERVIDOR01\\ZELOSO\\AD4.xml", "//SERVIDOR01/ZELOSO/AD4.xml"},
      // Unknown shares and local paths only change their separators.
      {"\\\\OUTRO\\ZEL\\AD5.xml", "//OUTRO/ZEL/AD5.xml"},
      {"\\AD6.xml", "/AD6.xml"},
      {"/var/cupons/AD7.xml", "/var/cupons/AD7.xml"},
  };
  for (const Caso& caso : casos)
    EXPECT_EQ(CaminhoLocal(caso.caminho, shares), caso.local) << caso.caminho;
}

}  // namespace
}  // namespace tarvik::model
