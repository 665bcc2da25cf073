/*
 * Maps an authority status code (cStat) to the xMotivo text that every answer carries beside it.
 * Each service builds its reply by looking up here the code it chose, so the wording a client sees
 * is set in this one table. A code the table lacks yields an empty xMotivo rather than an error,
 * and the reply is still sent.
 */
#include <map>

#include "autoridade.h"

namespace autorizador {

// Any integer is accepted, including zero or negative values, which find no entry; the dispatcher
// also passes the configured rejection code from the fault settings through here.
std::string Motivo(int cStat) {
  // Built once on the first call, which the language makes thread-safe for function-local statics,
  // and only read afterwards, so concurrent lookups need no lock. Adding a code means adding a
  // pair; a repeated key in this list would be dropped by the map's initializer-list constructor,
  // keeping the first text.
  static const std::map<int, const char*> kMotivos = {
      {100, "Autorizado o uso da NF-e"},
      {101, "Cancelamento de NF-e homologado"},
      {102, "Inutilização de número homologado"},
      {104, "Lote processado"},
      {106, "Lote não localizado"},
      {107, "Serviço em Operação"},
      {108, "Serviço Paralisado Momentaneamente (curto prazo)"},
      {109, "Serviço Paralisado sem Previsão"},
      {128, "Lote de Evento Processado"},
      {135, "Evento registrado e vinculado a NF-e"},
      {204, "Rejeição: Duplicidade de NF-e"},
      {205, "Rejeição: NF-e está denegada na base de dados da SEFAZ"},
      {206, "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ"},
      {213, "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
      {214, "Rejeição: Tamanho da mensagem excedeu o limite estabelecido"},
      {215, "Rejeição: Falha no schema XML"},
      {217, "Rejeição: NF-e não consta na base de dados da SEFAZ"},
      {218, "Rejeição: NF-e já está cancelada na base de dados da SEFAZ"},
      {222, "Rejeição: Protocolo de Autorização de Uso difere do cadastrado"},
      {225, "Rejeição: Falha no Schema XML da NFe"},
      {226, "Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
      {236, "Rejeição: Chave de Acesso com dígito verificador inválido"},
      {239, "Rejeição: Versão do arquivo XML não suportada"},
      {241, "Rejeição: Um número da faixa já foi utilizado"},
      {242, "Rejeição: Faixa de numeração inválida"},
      {252, "Rejeição: Ambiente informado diverge do Ambiente de recebimento"},
      {256, "Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ"},
      {297, "Rejeição: Assinatura difere do padrão do Sistema"},
      {298, "Rejeição: Assinatura difere do calculado"},
      {301, "Uso Denegado: Irregularidade fiscal do emitente"},
      {302, "Uso Denegado: Irregularidade fiscal do destinatário"},
      {373,
       "Rejeição: Descrição do primeiro item diferente de NOTA FISCAL EMITIDA EM AMBIENTE "
       "DE HOMOLOGACAO - SEM VALOR FISCAL"},
      {395, "Rejeição: Endereço do site da UF da Consulta via QR-Code diverge do previsto"},
      {397, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal"},
      {452, "Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e"},
      {464, "Rejeição: Código de Hash no QR-Code difere do calculado"},
      {501, "Rejeição: Prazo de cancelamento superior ao previsto na Legislação"},
      {502,
       "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos "
       "campos correspondentes"},
      {539, "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"},
      {564, "Rejeição: Total do Produto / Serviço difere do somatório dos itens"},
      {573, "Rejeição: Duplicidade de Evento"},
      {598,
       "Rejeição: NF-e emitida em ambiente de homologação com Razão Social do destinatário "
       "diferente de NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
      {610, "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF"},
      {656, "Rejeição: Consumo Indevido"},
      {703, "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"},
      {704, "Rejeição: NFC-e com Data-Hora de emissão atrasada"},
      {869, "Rejeição: Valor do troco incorreto"},
      {878, "Rejeição: Endereço do site da UF da Consulta por chave de acesso diverge do previsto"},
      {999, "Rejeição: Erro não catalogado"},
  };
  // The text is copied into a new string: 656 returns the consumo indevido text, while 103, absent
  // from the table, returns an empty string.
  auto achado = kMotivos.find(cStat);
  return achado == kMotivos.end() ? "" : achado->second;
}

}  // namespace autorizador
