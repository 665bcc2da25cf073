// Base settings of a fiscal-document report: page, printer, PDF file and footer.
#pragma once

#include <string>

#include "base/currency.h"

namespace tarvik::receipt {

// How numbers of the item lines are formatted.
enum class TDetFormato { tdetCasasDecimais, tdetMascara };

// Decimal places of the item quantity, unit price and rate, and their masks.
// Quantity and rate places are kept within 0..4, unit price places within 0..10.
class TCasasDecimais {
 public:
  TDetFormato Formato = TDetFormato::tdetCasasDecimais;
  std::string MaskqCom = ",0.00";
  std::string MaskvUnCom = ",0.00";
  std::string MaskAliquota = ",0.00";

  int qCom() const { return fqCom; }
  int vUnCom() const { return fvUnCom; }
  int Aliquota() const { return fAliquota; }
  std::string FormatarqCom(base::Currency value) const;
  void SetqCom(int value);
  void SetvUnCom(int value);
  void SetAliquota(int value);

 private:
  int fqCom = 2;
  int fvUnCom = 2;
  int fAliquota = 2;
};

class TPdvDFeReport {
 public:
  TPdvDFeReport();
  virtual ~TPdvDFeReport();
  TPdvDFeReport(const TPdvDFeReport&) = delete;
  TPdvDFeReport& operator=(const TPdvDFeReport&) = delete;

  // Folder of the PDF files, kept with a trailing "/". Empty reads as the folder of
  // the running executable followed by "pdf/". Assigning a full file name (one that
  // ends in a name with an extension) splits it into the folder and NomeDocumento.
  std::string PathPDF() const;
  void SetPathPDF(const std::string& value);

  // File name of the PDF. A folder part moves to PathPDF; a name without extension
  // gets ".pdf".
  const std::string& NomeDocumento() const { return fNomeDocumento; }
  void SetNomeDocumento(const std::string& value);

  // Copies per print; negative values are refused.
  int NumCopias() const { return fNumCopias; }
  void SetNumCopias(int value);

  // A quantity for the item lines: a whole quantity without forced decimals as plain
  // digits ("2"), anything else with the quantity places or mask ("1,50").
  std::string FormatarQuantidade(base::Currency quantidade, bool forcar_decimais = false) const;

  // Full name of the last PDF written.
  const std::string& ArquivoPDF() const { return fArquivoPDF; }

  // CUPS destination (empty: the default one), or "escpos:" and an ESC/POS printer.
  std::string Impressora;
  bool MostraSetup = false;
  bool MostraPreview = true;
  bool MostraStatus = true;
  std::string Sistema;  // supplier text of the footer
  std::string Site;     // web address of the footer
  double MargemSuperior = 0;  // millimetres
  double MargemInferior = 0;
  double MargemEsquerda = 0;
  double MargemDireita = 0;
  bool FormularioContinuo = false;
  TCasasDecimais CasasDecimais;

 protected:
  void SetArquivoPDF(const std::string& value) { fArquivoPDF = value; }

 private:
  std::string fPathPDF;
  std::string fNomeDocumento;
  std::string fArquivoPDF;
  int fNumCopias = 1;
};

}  // namespace tarvik::receipt
