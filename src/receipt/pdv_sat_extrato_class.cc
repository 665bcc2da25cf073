#include "receipt/pdv_sat_extrato_class.h"

#include <stdexcept>

namespace tarvik::receipt {

TPdvSATExtratoClass::TPdvSATExtratoClass() = default;

TPdvSATExtratoClass::~TPdvSATExtratoClass() = default;

void TPdvSATExtratoClass::ImprimirExtrato(const cfe::TCFe* cfe) {
  if (cfe == nullptr) {
    // The SAT component's coupon is taken once its header is merged in.
    throw std::runtime_error("Componente PdvSAT não atribuído");
  }
  LayOut = TLayOut::loCompleto;
  Imprimir(*cfe);
}

}  // namespace tarvik::receipt
