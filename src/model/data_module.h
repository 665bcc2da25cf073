// TDataModule1: what the issue and print workflows of one request work on. The ERP
// database with its transaction, the datasets of the sale, its items and totals, the
// company and the parameter row (the statements are the contract with the ERP schema),
// and the components of the coupon chain. One instance per request; nothing is shared.
#pragma once

#include <string>

#include "ibpt/pdv_ibptax.h"
#include "model/data_set.h"
#include "model/ib_database.h"

namespace tarvik::model {

class TDataModule1 {
 public:
  // `sAssinatura` is the application signature of DudezeRuduz.ini ([Sat] Assinatura);
  // when not empty it is given to the device instead of the parameter row's.
  explicit TDataModule1(std::string sAssinatura = "");
  // Closes the database: work the workflow did not commit is rolled back.
  ~TDataModule1() = default;
  TDataModule1(const TDataModule1&) = delete;
  TDataModule1& operator=(const TDataModule1&) = delete;

  // Device data asked for by the SAT component, as Windows-1252 text: the activation
  // code (PARAMETROS.SAT_ATIVACAO) and the application signature (sAssinatura, else
  // PARAMETROS.SAT_ASSINATURA). They open the datasets they read when closed; a
  // parameter table without rows gives empty texts. Database errors pass on.
  std::string PdvSAT1GetcodigoDeAtivacao();
  std::string PdvSAT1GetsignAC();

  // Declared in this order: destroyed in reverse, the datasets before the transaction
  // before the database.
  TIBDatabase IBD_Ludra;
  TIBTransaction IBT_Ludra{IBD_Ludra};

  TDataSet IBDS_Parametros{IBD_Ludra};  // the parameter row
  TDataSet IBDS_Movto{IBD_Ludra};       // the sale, parameter CODIGO; master of the next two
  TDataSet IBDS_Movit{IBD_Ludra};       // its items, ordered by ITEM
  TDataSet IBQ_Total{IBD_Ludra};        // its tax totals
  TDataSet IBQ_Empresa{IBD_Ludra};      // the companies with their city, positioned by CODIGO
  TDataSet IBQ_PesqAux{IBD_Ludra};      // no statement: its users set one

  // The components of the coupon chain. The approximate-tax table is read from a local
  // file by the tax calculation. The SAT device component (PdvSAT1, whose two device-
  // data events are the methods above and which prints through PdvSATExtrato1, with
  // file prefixes "AD" and "ADC" and no XML signing), the mail component (PdvMail1: 3
  // attempts per SMTP stage, UTF-8 messages from Windows-1252 source text) and the
  // receipt component (PdvSATExtrato1: "satcfe.pdf", margins 2/4/2/2 mm, paper width
  // 302, the message under the QR code) join here when those components are built.
  ibpt::TPdvIBPTax PdvIBPTax1;

 private:
  std::string sAssinatura_;
};

}  // namespace tarvik::model
