#include "sat/driver.h"

#include "sat/erro.h"

namespace tarvik::sat {

std::string TPdvSATClass::ModeloStr() const { return NomeModelo(TPdvSATModelo::satNenhum); }

void TPdvSATClass::LoadDLLFunctions(const std::string&) {}
void TPdvSATClass::UnLoadDLLFunctions() {}
void TPdvSATClass::Configurar(const TPdvSATProcessoConfig&) {}

void TPdvSATClass::ErroNaoImplementado(const char* procedure) const {
  throw EPdvSATErro("Procedure: " + std::string(procedure) +
                    " \r\n não implementada para o SAT: " + ModeloStr() +
                    "\r\n\r\nAjude no desenvolvimento: implemente esta função para o seu "
                    "modelo de SAT e envie a sua contribuição.");
}

std::string TPdvSATClass::AssociarAssinatura(int, const std::string&, const std::string&,
                                             const std::string&) {
  ErroNaoImplementado("AssociarAssinatura");
}
std::string TPdvSATClass::AtivarSAT(int, int, const std::string&, const std::string&, int) {
  ErroNaoImplementado("AtivarSAT");
}
std::string TPdvSATClass::AtualizarSoftwareSAT(int, const std::string&) {
  ErroNaoImplementado("AtualizarSoftwareSAT");
}
std::string TPdvSATClass::BloquearSAT(int, const std::string&) {
  ErroNaoImplementado("BloquearSAT");
}
std::string TPdvSATClass::CancelarUltimaVenda(int, const std::string&, const std::string&,
                                              const std::string&) {
  ErroNaoImplementado("CancelarUltimaVenda");
}
std::string TPdvSATClass::ComunicarCertificadoICPBRASIL(int, const std::string&,
                                                        const std::string&) {
  ErroNaoImplementado("ComunicarCertificadoICPBRASIL");
}
std::string TPdvSATClass::ConfigurarInterfaceDeRede(int, const std::string&, const std::string&) {
  ErroNaoImplementado("ConfigurarInterfaceDeRede");
}
std::string TPdvSATClass::ConsultarNumeroSessao(int, const std::string&, int) {
  ErroNaoImplementado("ConsultarNumeroSessao");
}
std::string TPdvSATClass::ConsultarSAT(int) { ErroNaoImplementado("ConsultarSAT"); }
std::string TPdvSATClass::ConsultarStatusOperacional(int, const std::string&) {
  ErroNaoImplementado("ConsultarStatusOperacional");
}
std::string TPdvSATClass::ConsultarUltimaSessaoFiscal(int, const std::string&) {
  ErroNaoImplementado("ConsultarUltimaSessaoFiscal");
}
std::string TPdvSATClass::DesbloquearSAT(int, const std::string&) {
  ErroNaoImplementado("DesbloquearSAT");
}
std::string TPdvSATClass::EnviarDadosVenda(int, const std::string&, const std::string&) {
  ErroNaoImplementado("EnviarDadosVenda");
}
std::string TPdvSATClass::ExtrairLogs(int, const std::string&) {
  ErroNaoImplementado("ExtrairLogs");
}
std::string TPdvSATClass::TesteFimAFim(int, const std::string&, const std::string&) {
  ErroNaoImplementado("TesteFimAFim");
}
std::string TPdvSATClass::TrocarCodigoDeAtivacao(int, const std::string&, int, const std::string&) {
  ErroNaoImplementado("TrocarCodigoDeAtivacao");
}

}  // namespace tarvik::sat
