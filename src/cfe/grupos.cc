/*
 * Describes, as constant tables, how each tax group of an item and each totals group maps struct
 * members to XML elements. Each TElemento row gives the tag name, the layout ID, the field kind,
 * the minimum and maximum length, the occurrence, the member or a coded accessor and a
 * description; some rows add when the element is written and a validator. TSubgrupo rows name a
 * child group, the selector and codes that pick it, and the rows it holds, chosen by name from the
 * parent's table. The TGrupo constants at the end tie a group name and ID to those tables and are
 * declared for other files in grupos.h.
 */
#include "cfe/grupos.h"

#include "cfe/validacao.h"

namespace tarvik::cfe {
namespace {

using base::Currency;

// Short names for the TQuando values that rows below pass after their description, telling when
// the element is written; rows without one take TElemento's default.
constexpr TQuando kCompleto = TQuando::kCompleto;
constexpr TQuando kPorAliquota = TQuando::kPorAliquota;
constexpr TQuando kPorQuantidade = TQuando::kPorQuantidade;

// ICMS: the issuer's regime picks the code that selects the subgroup, CST under the
// normal regime, CSOSN under Simples Nacional; other codes write the group empty.
constexpr TElemento<TICMS> kIcms[] = {
    {"Orig", "N06", tcStr, 1, 1, 1, Codificado<&TICMS::orig>(), "Origem da mercadoria"},
    {"CST", "N07", tcStr, 2, 2, 1, Codificado<&TICMS::CST>(), "Código da situação tributária"},
    {"CSOSN", "N10", tcStr, 3, 3, 1, Codificado<&TICMS::CSOSN>(true),
     "Código de Situação da Operação – Simples Nacional"},
    {"pICMS", "N08", tcDe2, 3, 5, 1, &TICMS::pICMS, "Alíquota do imposto"},
    {"vICMS", "N09", tcDe2, 3, 15, 1, &TICMS::vICMS, "Valor do ICMS", kCompleto},
};
// kPorCst reads TICMS::CST and is built with RTRegimeNormal, kPorCsosn reads TICMS::CSOSN with
// RTSimplesNacional; a subgroup's code list below is matched against the code its selector reads.
constexpr auto kPorCst = Seletor<&TICMS::CST>(RTRegimeNormal);
constexpr auto kPorCsosn = Seletor<&TICMS::CSOSN>(RTSimplesNacional);
// Each row is name, layout ID, selector, selecting codes and the elements inside; e.g. cst20 under
// the normal regime writes ICMS00 with Orig, CST, pICMS and vICMS, while csosn900 writes ICMSSN900
// with the same four but CSOSN in place of CST.
constexpr TSubgrupo<TICMS> kIcmsSubgrupos[] = {
    {"ICMS00", "N02", kPorCst, {cst00, cst20, cst90}, Elementos(kIcms, "Orig CST pICMS vICMS")},
    {"ICMS40", "N03", kPorCst, {cst40, cst41, cst50, cst60}, Elementos(kIcms, "Orig CST")},
    {"ICMSSN102",
     "N04",
     kPorCsosn,
     {csosn102, csosn300, csosn400, csosn500},
     Elementos(kIcms, "Orig CSOSN")},
    {"ICMSSN900", "N05", kPorCsosn, {csosn900}, Elementos(kIcms, "Orig CSOSN pICMS vICMS")},
};

// PIS and COFINS: the CST selects the subgroup; the last takes every other CST and
// holds either base.
constexpr TElemento<TPIS> kPis[] = {
    {"CST", "Q07", tcStr, 2, 2, 1, Codificado<&TPIS::CST>(), "Código da situação tributária"},
    {"vBC", "Q08", tcDe2, 3, 15, 1, &TPIS::vBC, "Valor da BC do ICMS", kPorAliquota},
    {"pPIS", "Q09", tcDe4, 5, 5, 1, &TPIS::pPIS, "Alíquota do PIS (em percentual)", kPorAliquota},
    {"qBCProd", "Q11", tcDe4, 5, 16, 1, &TPIS::qBCProd, "BC da CIDE", kPorQuantidade},
    {"vAliqProd", "Q12", tcDe4, 5, 15, 1, &TPIS::vAliqProd, "Valor da alíquota (em reais)",
     kPorQuantidade},
    {"vPIS", "Q10", tcDe2, 3, 15, 1, &TPIS::vPIS, "Valor do PIS", kCompleto},
};
// Built without a regime argument, unlike the ICMS selectors, so only the PIS CST is read to
// choose the subgroup.
constexpr auto kPorCstPis = Seletor<&TPIS::CST>();
// PISOutr lists no codes and is the only PIS row that sets a TEscolha and a description; it holds
// both bases, the rows tagged kPorAliquota (vBC, pPIS) and kPorQuantidade (qBCProd, vAliqProd),
// and its TEscolha governs which of them is written.
constexpr TSubgrupo<TPIS> kPisSubgrupos[] = {
    {"PISAliq", "Q02", kPorCstPis, {pis01, pis02, pis05}, Elementos(kPis, "CST vBC pPIS vPIS")},
    {"PISQtde", "Q03", kPorCstPis, {pis03}, Elementos(kPis, "CST qBCProd vAliqProd vPIS")},
    {"PISNT", "Q04", kPorCstPis, {pis04, pis06, pis07, pis08, pis09}, Elementos(kPis, "CST")},
    {"PISSN", "Q05", kPorCstPis, {pis49}, Elementos(kPis, "CST")},
    {"PISOutr",
     "Q06",
     kPorCstPis,
     {},
     Elementos(kPis, "CST vBC pPIS qBCProd vAliqProd vPIS"),
     TEscolha::kUmaBaseComAlerta,
     "Grupo PIS outras operações"},
};

// Row for row the same shape as kPis, with S IDs in place of Q IDs and the COFINS members, so the
// COFINS subgroups below can name the same elements.
constexpr TElemento<TCOFINS> kCofins[] = {
    {"CST", "S07", tcStr, 2, 2, 1, Codificado<&TCOFINS::CST>(), "Código da situação tributária"},
    {"vBC", "S08", tcDe2, 3, 15, 1, &TCOFINS::vBC, "Valor da BC do ICMS", kPorAliquota},
    {"pCOFINS", "S09", tcDe4, 5, 5, 1, &TCOFINS::pCOFINS, "Alíquota da COFINS (em percentual)",
     kPorAliquota},
    {"qBCProd", "S11", tcDe4, 5, 16, 1, &TCOFINS::qBCProd, "BC da CIDE", kPorQuantidade},
    {"vAliqProd", "S12", tcDe4, 5, 15, 1, &TCOFINS::vAliqProd, "Valor da alíquota (em reais)",
     kPorQuantidade},
    {"vCOFINS", "S10", tcDe2, 3, 15, 1, &TCOFINS::vCOFINS, "Valor do COFINS", kCompleto},
};
// Same role as kPorCstPis: no regime, only the COFINS CST chooses.
constexpr auto kPorCstCofins = Seletor<&TCOFINS::CST>();
// The rows match the PIS subgroups one for one; COFINSOutr, with an empty code list and
// kUmaBaseComAlerta, plays the part PISOutr plays for PIS.
constexpr TSubgrupo<TCOFINS> kCofinsSubgrupos[] = {
    {"COFINSAliq",
     "S02",
     kPorCstCofins,
     {cof01, cof02, cof05},
     Elementos(kCofins, "CST vBC pCOFINS vCOFINS")},
    {"COFINSQtde",
     "S03",
     kPorCstCofins,
     {cof03},
     Elementos(kCofins, "CST qBCProd vAliqProd vCOFINS")},
    {"COFINSNT",
     "S04",
     kPorCstCofins,
     {cof04, cof06, cof07, cof08, cof09},
     Elementos(kCofins, "CST")},
    {"COFINSSN", "S05", kPorCstCofins, {cof49}, Elementos(kCofins, "CST")},
    {"COFINSOutr",
     "S06",
     kPorCstCofins,
     {},
     Elementos(kCofins, "CST vBC pCOFINS qBCProd vAliqProd vCOFINS"),
     TEscolha::kUmaBaseComAlerta,
     "Grupo COFINS outras operações"},
};

// The substitution groups: written when an amount is given, with either base.
constexpr TElemento<TPISST> kPisSt[] = {
    {"vBC", "R02", tcDe2, 3, 15, 0, &TPISST::vBc, "Valor da BC do ICMS", kPorAliquota},
    {"pPIS", "R03", tcDe4, 5, 5, 0, &TPISST::pPis, "Alíquota do PIS (em percentual)", kPorAliquota},
    {"qBCProd", "R04", tcDe4, 5, 16, 0, &TPISST::qBCProd, "BC da CIDE", kPorQuantidade},
    {"vAliqProd", "R05", tcDe4, 5, 15, 0, &TPISST::vAliqProd, "Valor da alíquota (em reais)",
     kPorQuantidade},
    {"vPIS", "R06", tcDe2, 3, 15, 1, &TPISST::vPIS, "Valor do PIS", kCompleto},
};
// Every row here has occurrence 0, which in wCampo leaves a zero or empty value out instead of
// writing it, as the writer's tests show for tcDe2 and tcInt.
constexpr TElemento<TCOFINSST> kCofinsSt[] = {
    {"vBC", "T02", tcDe2, 3, 15, 0, &TCOFINSST::vBC, "Valor da BC do ICMS", kPorAliquota},
    {"pCOFINS", "T03", tcDe4, 5, 5, 0, &TCOFINSST::pCOFINS, "Alíquota da COFINS (em percentual)",
     kPorAliquota},
    {"qBCProd", "T04", tcDe4, 4, 16, 0, &TCOFINSST::qBCProd, "BC da CIDE", kPorQuantidade},
    {"vAliqProd", "T05", tcDe4, 4, 15, 0, &TCOFINSST::vAliqProd, "Valor da alíquota (em reais)",
     kPorQuantidade},
    {"vCOFINS", "T06", tcDe2, 1, 15, 0, &TCOFINSST::vCOFINS, "Valor do COFINS", kCompleto},
};

// Adapts ValidarMunicipio to the validator slot of a TISSQN row: it receives the whole struct and
// checks only cMunFG.
bool municipio_valido(const TISSQN& issqn) { return ValidarMunicipio(issqn.cMunFG); }

// cMunFG is the only row here with TQuando::kSempre and a validator; as tcInt with minimum and
// maximum 7, a shorter code is padded with leading zeros, as 7 becomes 007 for a length of 3 in
// the writer's tests.
constexpr TElemento<TISSQN> kIssqn[] = {
    {"vDeducISSQN", "U02", tcDe2, 3, 15, 1, &TISSQN::vDeducISSQN, "Valor das deduções para ISSQN"},
    {"vBC", "U03", tcDe2, 3, 15, 1, &TISSQN::vBC, "Valor da Base de Cálculo do ISSQN", kCompleto},
    {"vAliq", "U04", tcDe2, 5, 5, 1, &TISSQN::vAliq, "Alíquota"},
    {"vISSQN", "U05", tcDe2, 3, 15, 1, &TISSQN::vISSQN,
     "Valor do Imposto sobre Serviço de Qualquer Natureza", kCompleto},
    {"cMunFG", "U06", tcInt, 7, 7, 0, &TISSQN::cMunFG, "Código do Município FG", TQuando::kSempre,
     municipio_valido},
    {"cListServ", "U07", tcStr, 5, 5, 0, &TISSQN::cListServ, "Lista Prestação de Serviços"},
    {"cServTribMun", "U08", tcStr, 20, 20, 0, &TISSQN::cServTribMun,
     "Codigo de tributação pelo ISSQN do municipio"},
    {"cNatOp", "U09", tcInt, 2, 2, 1, &TISSQN::cNatOp, "Natureza da Operação de ISSQN"},
    {"indIncFisc", "U10", tcStr, 1, 1, 1, Codificado<&TISSQN::indIncFisc>(true),
     "Indicador de Incentivo Fiscal do ISSQN"},
};

// The totals: written when an amount is given.
constexpr TElemento<TICMSTot> kIcmsTot[] = {
    {"vICMS", "W03", tcDe2, 3, 15, 1, &TICMSTot::vICMS, "Valor do ICMS"},
    {"vProd", "W04", tcDe2, 3, 15, 1, &TICMSTot::vProd,
     "Valor Total Bruto dos Produtos ou Serviços"},
    {"vDesc", "W05", tcDe2, 3, 15, 1, &TICMSTot::vDesc, "Valor do desconto"},
    {"vPIS", "W06", tcDe2, 3, 15, 1, &TICMSTot::vPIS, "Valor do PIS"},
    {"vCOFINS", "W07", tcDe2, 3, 15, 1, &TICMSTot::vCOFINS, "Valor do COFINS"},
    {"vPISST", "W08", tcDe2, 3, 15, 1, &TICMSTot::vPISST, "Valor do PIS ST"},
    {"vCOFINSST", "W09", tcDe2, 3, 15, 1, &TICMSTot::vCOFINSST, "Valor do COFINS ST"},
    {"vOutro", "W10", tcDe2, 3, 15, 1, &TICMSTot::vOutro, "Outras Despesas Acessórias"},
};
constexpr TElemento<TISSQNtot> kIssqnTot[] = {
    {"vBC", "W13", tcDe2, 3, 15, 1, &TISSQNtot::vBC, "Valor da BC do ICMS"},
    {"vISS", "W14", tcDe2, 3, 15, 1, &TISSQNtot::vISS, "Valor do Imposto sobre Serviço"},
    {"vPIS", "W15", tcDe2, 3, 15, 1, &TISSQNtot::vPIS, "Valor do PIS"},
    {"vCOFINS", "W16", tcDe2, 3, 15, 1, &TISSQNtot::vCOFINS, "Valor do COFINS"},
    {"vPISST", "W17", tcDe2, 3, 15, 1, &TISSQNtot::vPISST, "Valor do PIS ST"},
    {"vCOFINSST", "W18", tcDe2, 3, 15, 1, &TISSQNtot::vCOFINSST, "Valor do COFINS ST"},
};
constexpr TElemento<TDescAcrEntr> kDescAcrEntr[] = {
    {"vDescSubtot", "W20", tcDe2, 3, 15, 0, &TDescAcrEntr::vDescSubtot,
     "Valor de Desconto sobre Subtotal"},
    {"vAcresSubtot", "W21", tcDe2, 3, 15, 0, &TDescAcrEntr::vAcresSubtot,
     "Valor de Acréscimo sobre Subtotal"},
};

// kTodos names TEscolha::kNenhuma: groups given it make no choice of base among their rows, unlike
// kUmaBase in the substitution groups.
constexpr TEscolha kUmaBase = TEscolha::kUmaBase;
constexpr TEscolha kTodos = TEscolha::kNenhuma;

}  // namespace

// ICMS, PIS and COFINS pass their subgroup tables and keep TGrupo's defaults for the later fields;
// the other groups pass no subgroups and set a TEscolha and true instead.
constexpr TGrupo<TICMS> kGrupoICMS{"ICMS", "N01", kIcms, kIcmsSubgrupos};
constexpr TGrupo<TPIS> kGrupoPIS{"PIS", "Q01", kPis, kPisSubgrupos};
// PISST and COFINSST hold both bases directly, with no subgroups, so kUmaBase decides which base's
// rows are written.
constexpr TGrupo<TPISST> kGrupoPISST{"PISST", "R01", kPisSt, {}, kUmaBase, true};
constexpr TGrupo<TCOFINS> kGrupoCOFINS{"COFINS", "S01", kCofins, kCofinsSubgrupos};
constexpr TGrupo<TCOFINSST> kGrupoCOFINSST{"COFINSST", "T01", kCofinsSt, {}, kUmaBase, true};
constexpr TGrupo<TISSQN> kGrupoISSQN{"ISSQN", "U01", kIssqn, {}, kTodos, true};

// The totals groups set kTodos and true, as ISSQN does; none of their rows carries a TQuando, so
// none is tied to a base.
constexpr TGrupo<TICMSTot> kGrupoICMSTot{"ICMSTot", "W02", kIcmsTot, {}, kTodos, true};
constexpr TGrupo<TISSQNtot> kGrupoISSQNtot{"ISSQNtot", "W12", kIssqnTot, {}, kTodos, true};
constexpr TGrupo<TDescAcrEntr> kGrupoDescAcrEntr{"DescAcrEntr", "W19", kDescAcrEntr, {},
                                                 kTodos,        true};

}  // namespace tarvik::cfe
