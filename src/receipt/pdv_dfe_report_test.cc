/*
 * Checks how SetPathPDF and SetNomeDocumento share the folder and name, the default settings, the
 * refused and clamped values, and quantity formatting with places and with a mask.
 */
#include "receipt/pdv_dfe_report.h"

#include <gtest/gtest.h>

#include "platform/executable_path.h"

namespace tarvik::receipt {
namespace {

using base::Currency;

TEST(TPdvDFeReportTest, NomeDocumentoAndPathPDFRules) {
  struct Case {
    const char* path_pdf;  // assigned first, unless null
    const char* nome;      // assigned second, unless null
    const char* want_path;
    const char* want_nome;
  };
  // An empty want_path stands for the fallback folder beside the executable; the last case shows a
  // folder in the name replacing the one set before.
  const Case cases[] = {
      {nullptr, "satcfe", "", "satcfe.pdf"},
      {nullptr, "satcfe.pdf", "", "satcfe.pdf"},
      {nullptr, "/srv/vendas/extrato", "/srv/vendas/", "extrato.pdf"},
      {"/srv/out/cupom.pdf", nullptr, "/srv/out/", "cupom.pdf"},
      {"/srv/out", nullptr, "/srv/out/", ""},
      {"/srv/out/", "satcfe.pdf", "/srv/out/", "satcfe.pdf"},
      {"/srv/out/", "/srv/other/x.pdf", "/srv/other/", "x.pdf"},
  };
  for (const Case& c : cases) {
    // A fresh report per case, so settings from one case never carry into the next.
    TPdvDFeReport report;
    if (c.path_pdf) report.SetPathPDF(c.path_pdf);
    if (c.nome) report.SetNomeDocumento(c.nome);
    // The expected fallback is built the same way PathPDF builds it, so the check holds wherever
    // the test binary runs.
    const std::string want_path =
        *c.want_path ? c.want_path
                     : (platform::ExecutablePath().parent_path() / "pdf").string() + "/";
    EXPECT_EQ(report.PathPDF(), want_path) << c.path_pdf << " " << c.nome;
    EXPECT_EQ(report.NomeDocumento(), c.want_nome) << c.path_pdf << " " << c.nome;
  }
}

TEST(TPdvDFeReportTest, DefaultsAndRefusedValues) {
  TPdvDFeReport report;
  EXPECT_EQ(report.NumCopias(), 1);
  EXPECT_TRUE(report.MostraPreview);
  EXPECT_FALSE(report.MostraSetup);
  EXPECT_FALSE(report.FormularioContinuo);
  EXPECT_FALSE(report.Sistema.empty());
  // -1 is refused and the count stays 1, while 0 is accepted.
  report.SetNumCopias(-1);
  EXPECT_EQ(report.NumCopias(), 1);
  report.SetNumCopias(0);
  EXPECT_EQ(report.NumCopias(), 0);

  // Out-of-range places are clamped rather than refused: 7 becomes 4, 11 becomes 10 and -3 becomes
  // 0.
  report.CasasDecimais.SetqCom(7);
  report.CasasDecimais.SetvUnCom(11);
  report.CasasDecimais.SetAliquota(-3);
  EXPECT_EQ(report.CasasDecimais.qCom(), 4);
  EXPECT_EQ(report.CasasDecimais.vUnCom(), 10);
  EXPECT_EQ(report.CasasDecimais.Aliquota(), 0);
}

TEST(TPdvDFeReportTest, FormatarQuantidade) {
  struct Case {
    double quantidade;
    bool forcar;
    const char* want;
  };
  // Whole quantities print as plain digits, even 1000 and -3; 0.125 with the default 2 places is
  // expected as "0,13", and 1234.5 as "1.234,50" with a separator.
  const Case cases[] = {
      {2, false, "2"},          {1000, false, "1000"},  {2, true, "2,00"},
      {1.5, false, "1,50"},     {1234.5, false, "1.234,50"}, {0.125, false, "0,13"},
      {-3, false, "-3"},
  };
  TPdvDFeReport report;
  for (const Case& c : cases)
    EXPECT_EQ(report.FormatarQuantidade(Currency::FromDouble(c.quantidade), c.forcar), c.want)
        << c.quantidade;

  // Three places turn 1.5 into "1,500".
  report.CasasDecimais.SetqCom(3);
  EXPECT_EQ(report.FormatarQuantidade(Currency::FromDouble(1.5)), "1,500");
  // The mask "0.0" has no "," and one zero after the point, so 1234.5 prints as "1234,5" without a
  // separator.
  report.CasasDecimais.Formato = TDetFormato::tdetMascara;
  report.CasasDecimais.MaskqCom = "0.0";
  EXPECT_EQ(report.FormatarQuantidade(Currency::FromDouble(1234.5)), "1234,5");
}

}  // namespace
}  // namespace tarvik::receipt
