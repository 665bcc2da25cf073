/* A minimal SAT library for the binding's tests. Every export answers the bytes of
   the file that the environment variable SAT_TESTE_RESPOSTA names (empty when unset
   or unreadable; read at every call, so a worker process sees changes) and, when
   SAT_TESTE_REGISTRO names a file, writes there its own name, the session number,
   the activation code and its main text argument, one per line. Built three times:
   complete, without EnviarDadosVenda, without ConsultarUltimaSessaoFiscal. */
#include <stdio.h>
#include <stdlib.h>

#define EXPORTA __attribute__((visibility("default")))

static const char* registra(const char* nome, int s, const char* cod, const char* dados) {
  const char* arquivo = getenv("SAT_TESTE_REGISTRO");
  FILE* f = arquivo ? fopen(arquivo, "wb") : NULL;
  if (f) {
    fprintf(f, "%s\n%d\n%s\n%s", nome, s, cod ? cod : "", dados ? dados : "");
    fclose(f);
  }
  static char* resposta;
  free(resposta);
  resposta = NULL;
  const char* arquivo_resposta = getenv("SAT_TESTE_RESPOSTA");
  FILE* r = arquivo_resposta ? fopen(arquivo_resposta, "rb") : NULL;
  size_t tamanho = 0;
  if (r) {
    fseek(r, 0, SEEK_END);
    long fim = ftell(r);
    fseek(r, 0, SEEK_SET);
    resposta = malloc(fim > 0 ? (size_t)fim + 1 : 1);
    tamanho = resposta && fim > 0 ? fread(resposta, 1, (size_t)fim, r) : 0;
    fclose(r);
  }
  if (!resposta) return "";
  resposta[tamanho] = '\0';
  return resposta;
}

EXPORTA const char* AssociarAssinatura(int s, char* c, char* v, char* a) {
  (void)a;
  return registra("AssociarAssinatura", s, c, v);
}
EXPORTA const char* AtivarSAT(int s, int sub, char* c, char* cnpj, int uf) {
  (void)sub, (void)uf;
  return registra("AtivarSAT", s, c, cnpj);
}
EXPORTA const char* AtualizarSoftwareSAT(int s, char* c) {
  return registra("AtualizarSoftwareSAT", s, c, NULL);
}
EXPORTA const char* BloquearSAT(int s, char* c) { return registra("BloquearSAT", s, c, NULL); }
EXPORTA const char* CancelarUltimaVenda(int s, char* c, char* k, char* d) {
  (void)k;
  return registra("CancelarUltimaVenda", s, c, d);
}
EXPORTA const char* ComunicarCertificadoICPBRASIL(int s, char* c, char* d) {
  return registra("ComunicarCertificadoICPBRASIL", s, c, d);
}
EXPORTA const char* ConfigurarInterfaceDeRede(int s, char* c, char* d) {
  return registra("ConfigurarInterfaceDeRede", s, c, d);
}
EXPORTA const char* ConsultarNumeroSessao(int s, char* c, int n) {
  char numero[16];
  snprintf(numero, sizeof numero, "%d", n);
  return registra("ConsultarNumeroSessao", s, c, numero);
}
EXPORTA const char* ConsultarSAT(int s) { return registra("ConsultarSAT", s, NULL, NULL); }
EXPORTA const char* ConsultarStatusOperacional(int s, char* c) {
  return registra("ConsultarStatusOperacional", s, c, NULL);
}
EXPORTA const char* DesbloquearSAT(int s, char* c) { return registra("DesbloquearSAT", s, c, NULL); }
#ifndef SEM_ENVIAR_DADOS_VENDA
EXPORTA const char* EnviarDadosVenda(int s, char* c, char* d) {
  return registra("EnviarDadosVenda", s, c, d);
}
#endif
EXPORTA const char* ExtrairLogs(int s, char* c) { return registra("ExtrairLogs", s, c, NULL); }
EXPORTA const char* TesteFimAFim(int s, char* c, char* d) {
  return registra("TesteFimAFim", s, c, d);
}
EXPORTA const char* TrocarCodigoDeAtivacao(int s, char* c, int o, char* n, char* n2) {
  (void)o, (void)n2;
  return registra("TrocarCodigoDeAtivacao", s, c, n);
}
#ifndef SEM_ULTIMA_SESSAO
EXPORTA const char* ConsultarUltimaSessaoFiscal(int s, char* c) {
  return registra("ConsultarUltimaSessaoFiscal", s, c, NULL);
}
#endif
