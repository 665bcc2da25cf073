// The parsed answer of a SAT command: "|"-separated fields, the shared ones picked out.
#pragma once

#include <string>
#include <vector>

namespace tarvik::sat {

class TPdvSATResposta {
 public:
  TPdvSATResposta() { Clear(); }

  void Clear();

  const std::string& RetornoStr() const { return retorno_str_; }
  // Stores the whole answer and parses it; never fails.
  void SetRetornoStr(const std::string& answer);

  int codigoDeErro() const { return codigo_de_erro_; }
  int numeroSessao() const { return numero_sessao_; }
  int codigoDeRetorno() const { return codigo_de_retorno_; }
  const std::string& mensagemRetorno() const { return mensagem_retorno_; }
  int codigoSEFAZ() const { return codigo_sefaz_; }
  const std::string& mensagemSEFAZ() const { return mensagem_sefaz_; }
  const std::vector<std::string>& RetornoLst() const { return retorno_lst_; }

 private:
  int codigo_de_erro_ = 0;
  int numero_sessao_ = 0;
  int codigo_de_retorno_ = 0;
  std::string mensagem_retorno_;
  int codigo_sefaz_ = 0;
  std::string mensagem_sefaz_;
  std::vector<std::string> retorno_lst_;
  std::string retorno_str_;
};

}  // namespace tarvik::sat
