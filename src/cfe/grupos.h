// The groups of an item's taxes and of the totals, described as tables
// (descricao_grupo.h): the writer and the reader walk the same descriptions.
#pragma once

#include "cfe/cfe.h"
#include "cfe/descricao_grupo.h"

namespace tarvik::cfe {

extern const TGrupo<TICMS> kGrupoICMS;
extern const TGrupo<TPIS> kGrupoPIS;
extern const TGrupo<TPISST> kGrupoPISST;
extern const TGrupo<TCOFINS> kGrupoCOFINS;
extern const TGrupo<TCOFINSST> kGrupoCOFINSST;
extern const TGrupo<TISSQN> kGrupoISSQN;

extern const TGrupo<TICMSTot> kGrupoICMSTot;
extern const TGrupo<TISSQNtot> kGrupoISSQNtot;
extern const TGrupo<TDescAcrEntr> kGrupoDescAcrEntr;

}  // namespace tarvik::cfe
