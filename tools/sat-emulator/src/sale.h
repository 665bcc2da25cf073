// A sale as the commercial application sends it (the CF-e sale input), with the
// values the device computes from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace satemu {

using Field = std::optional<std::string>;  // element text; nullopt when absent
using NamedTexts = std::vector<std::pair<std::string, std::string>>;

// PIS, COFINS and their ST groups. `group` is the element name (PISAliq, PISQtde,
// PISNT, PISSN, PISOutr, PISST, and the COFINS ones).
struct Contribution {
  std::string group;
  Field CST, vBC, rate, qBCProd, vAliqProd;  // rate: pPIS or pCOFINS
  int64_t value = 0;                         // computed vPIS / vCOFINS, cents
  bool has_value = false;
};

struct Icms {
  std::string group;  // ICMS00, ICMS40, ICMSSN102, ICMSSN900
  Field Orig, CST, CSOSN, pICMS;
  int64_t vICMS = 0;
};

struct Issqn {
  Field vDeducISSQN, vAliq, cMunFG, cListServ, cServTribMun, cNatOp, indIncFisc;
  int64_t vBC = 0, vISSQN = 0;
};

struct Item {
  Field nItem;
  Field cProd, cEAN, xProd, NCM, CFOP, uCom, qCom, vUnCom, indRegra, vDesc, vOutro;
  NamedTexts obsFiscoDet;  // (xCampoDet, xTextoDet)
  Field vItem12741;
  std::optional<Icms> icms;
  std::optional<Issqn> issqn;
  std::optional<Contribution> pis, pisst, cofins, cofinsst;
  Field infAdProd;

  // Computed, in cents.
  int64_t vProd = 0, desc = 0, outro = 0, vRatDesc = 0, vRatAcr = 0, vItem = 0;
};

struct Payment {
  Field cMP, vMP, cAdmC;
  int64_t amount = 0;
};

struct Sale {
  Field versaoDadosEnt;
  Field ide_CNPJ, signAC, numeroCaixa;
  Field emit_CNPJ, IE, IM, cRegTribISSQN, indRatISSQN;
  Field dest_CNPJ, dest_CPF, dest_xNome;
  std::optional<NamedTexts> entrega;
  std::vector<Item> items;
  bool has_desc_acr = false;
  Field vDescSubtot, vAcresSubtot, vCFeLei12741;
  std::vector<Payment> payments;
  bool has_infAdic = false;
  Field infCpl;

  // Computed totals, in cents.
  struct Totals {
    int64_t vICMS = 0, vProd = 0, vDesc = 0, vPIS = 0, vCOFINS = 0, vPISST = 0, vCOFINSST = 0,
            vOutro = 0, vCFe = 0;
    bool has_issqn = false;
    int64_t iss_vBC = 0, iss_vISS = 0, iss_vPIS = 0, iss_vCOFINS = 0, iss_vPISST = 0,
            iss_vCOFINSST = 0;
    int64_t paid = 0, vTroco = 0;
  } totals;
};

// The input of a cancellation (CFeCanc with chCanc).
struct Cancellation {
  Field chCanc;
  Field ide_CNPJ, signAC, numeroCaixa;
};

}  // namespace satemu
