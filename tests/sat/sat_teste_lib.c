/* A minimal SAT library for the binding's tests: every export answers the text of
   the environment variable SAT_TESTE_RESPOSTA (empty when unset). Built three
   times: complete, without EnviarDadosVenda, without ConsultarUltimaSessaoFiscal. */
#include <stdlib.h>

#define EXPORTA __attribute__((visibility("default")))

static const char* resposta(void) {
  const char* texto = getenv("SAT_TESTE_RESPOSTA");
  return texto ? texto : "";
}

EXPORTA const char* AssociarAssinatura(int s, char* c, char* v, char* a) {
  (void)s, (void)c, (void)v, (void)a;
  return resposta();
}
EXPORTA const char* AtivarSAT(int s, int sub, char* c, char* cnpj, int uf) {
  (void)s, (void)sub, (void)c, (void)cnpj, (void)uf;
  return resposta();
}
EXPORTA const char* AtualizarSoftwareSAT(int s, char* c) { (void)s, (void)c; return resposta(); }
EXPORTA const char* BloquearSAT(int s, char* c) { (void)s, (void)c; return resposta(); }
EXPORTA const char* CancelarUltimaVenda(int s, char* c, char* k, char* d) {
  (void)s, (void)c, (void)k, (void)d;
  return resposta();
}
EXPORTA const char* ComunicarCertificadoICPBRASIL(int s, char* c, char* d) {
  (void)s, (void)c, (void)d;
  return resposta();
}
EXPORTA const char* ConfigurarInterfaceDeRede(int s, char* c, char* d) {
  (void)s, (void)c, (void)d;
  return resposta();
}
EXPORTA const char* ConsultarNumeroSessao(int s, char* c, int n) {
  (void)s, (void)c, (void)n;
  return resposta();
}
EXPORTA const char* ConsultarSAT(int s) { (void)s; return resposta(); }
EXPORTA const char* ConsultarStatusOperacional(int s, char* c) { (void)s, (void)c; return resposta(); }
EXPORTA const char* DesbloquearSAT(int s, char* c) { (void)s, (void)c; return resposta(); }
#ifndef SEM_ENVIAR_DADOS_VENDA
EXPORTA const char* EnviarDadosVenda(int s, char* c, char* d) {
  (void)s, (void)c, (void)d;
  return resposta();
}
#endif
EXPORTA const char* ExtrairLogs(int s, char* c) { (void)s, (void)c; return resposta(); }
EXPORTA const char* TesteFimAFim(int s, char* c, char* d) {
  (void)s, (void)c, (void)d;
  return resposta();
}
EXPORTA const char* TrocarCodigoDeAtivacao(int s, char* c, int o, char* n, char* n2) {
  (void)s, (void)c, (void)o, (void)n, (void)n2;
  return resposta();
}
#ifndef SEM_ULTIMA_SESSAO
EXPORTA const char* ConsultarUltimaSessaoFiscal(int s, char* c) { (void)s, (void)c; return resposta(); }
#endif
