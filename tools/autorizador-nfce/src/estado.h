// The issued protocols, kept in the state folder so that they outlive the process:
//   notas/CHAVE.txt        cStat, nProt, dhRecbto, digVal of a note (key=value lines)
//   notas/CHAVE.xml        the NFe as received; notas/CHAVE.prot the protNFe answered
//   numeros/CNPJ-MOD-SERIE-NNF   the key that took the number
//   inutilizados/CNPJ-MOD-SERIE-NNF   the nProt of the voiding
//   eventos/CHAVE-TIPO-SEQ.xml   the procEventoNFe of a registered event
//   protocolo              the last protocol sequence number
// Writes go through a temporary file and a rename; one mutex serializes the folder.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace autorizador {

struct TNotaRegistrada {
  int cStat = 0;  // 100 authorized, 101 cancelled, 110/301/302 denied
  std::string nProt, dhRecbto, digVal;
};

class TEstado {
 public:
  explicit TEstado(std::filesystem::path pasta);

  std::mutex& Trava() { return trava_; }  // held by a request from check to record

  std::optional<TNotaRegistrada> Nota(const std::string& chave) const;
  std::string ProtNFe(const std::string& chave) const;
  void GravarNota(const std::string& chave, const TNotaRegistrada& nota, const std::string& nfe,
                  const std::string& protNFe);
  void MudarSituacao(const std::string& chave, int cStat);

  std::string ChaveDoNumero(const std::string& numero) const;  // "" when free
  void OcuparNumero(const std::string& numero, const std::string& chave);
  bool Inutilizado(const std::string& numero) const;
  void Inutilizar(const std::string& numero, const std::string& nProt);

  std::string Evento(const std::string& chave, const std::string& tipo, int seq) const;
  void GravarEvento(const std::string& chave, const std::string& tipo, int seq,
                    const std::string& procEvento);

  // The next 15-digit protocol: 1, cUF, two digits of the year, ten of sequence.
  std::string ProximoProtocolo(int uf, int ano);

  // "CNPJ-MOD-SERIE-NNF", the number's identity.
  static std::string Numero(const std::string& cnpj, int mod, int serie, long long nNF);

 private:
  void GravarSituacao(const std::string& chave, const TNotaRegistrada& nota);
  std::filesystem::path pasta_;
  std::mutex trava_;
};

}  // namespace autorizador
