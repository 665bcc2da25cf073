// TDataModule1: what the issue and print workflows of one request work on. The ERP
// database with its transaction, the datasets of the sale, its items and totals, the
// company and the parameter row (the statements are the contract with the ERP schema),
// and the components of the coupon chain. One instance per request; nothing is shared.
#pragma once

#include <string>

#include "ibpt/pdv_ibptax.h"
#include "mail/pdv_mail.h"
#include "model/connection.h"
#include "receipt/pdv_sat_extrato_layout.h"
#include "sat/pdv_sat.h"
#include "db/data_set.h"
#include "db/database_error.h"
#include "db/ib_database.h"

namespace tarvik::model {

// The database layer's components, as the data module's users name them.
using db::EDatabaseError;
using db::TDataSet;
using db::TField;
using db::TIBDatabase;
using db::TIBTransaction;
using db::TParam;

class TDataModule1 {
 public:
  // `config` is the request's DudezeRuduz.ini: its application signature ([Sat]
  // Assinatura), when not empty, is given to the device instead of the parameter row's,
  // and [Extrato] Site is the receipt's supplier text until the print sets its own.
  explicit TDataModule1(const TConfiguracao& config = {});
  // Releases the SAT library and closes the database: work the workflow did not
  // commit is rolled back.
  ~TDataModule1();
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

  // The components of the coupon chain. The receipt component ("satcfe.pdf", margins
  // 2/4/2/2 mm, paper width 302, continuous form, the message under the QR code) is
  // declared first: the SAT component, which prints through it, unlinks it when freed.
  // The SAT component asks the two methods above for its device data and saves
  // coupons with the prefixes "AD" and "ADC". The approximate-tax table is read from a
  // local file by the tax calculation. The mail component makes 3 attempts per SMTP
  // stage and sends UTF-8 messages.
  receipt::TPdvSATExtratoLayout PdvSATExtrato1;
  sat::TPdvSAT PdvSAT1;
  mail::TPdvMail PdvMail1;
  ibpt::TPdvIBPTax PdvIBPTax1;

 private:
  std::string sAssinatura_;
};

}  // namespace tarvik::model
