#include "cfe/cfe.h"

#include "base/code_page.h"
#include "base/file_util.h"
#include "base/text.h"
#include "cfe/cfe_reader.h"
#include "cfe/cfe_writer.h"

namespace tarvik::cfe {
namespace {

constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

}  // namespace

TDateTime Tide::dEmi() const { return base::DateOf(data_hora_emissao_); }
TDateTime Tide::hEmi() const { return base::TimeOf(data_hora_emissao_); }

void Tide::SetdEmi(TDateTime value) {
  data_hora_emissao_ = base::DateOf(value) + base::TimeOf(data_hora_emissao_);
}

void Tide::SethEmi(TDateTime value) {
  data_hora_emissao_ = base::DateOf(data_hora_emissao_) + base::TimeOf(value);
}

void TMPCollection::Clear() {
  TPdvObjectList::Clear();
  vTroco = Currency();
}

TCFe::TCFe() { Clear(); }
TCFe::~TCFe() = default;

void TCFe::Clear() {
  infCFe = TInfCFe();
  ide.cUF = 0;
  ide.modelo = 0;
  ide.nserieSAT = 0;
  ide.numeroCaixa = 0;
  ide.tpAmb = taHomologacao;
  ide.CNPJ.clear();
  ide.signAC.clear();
  Emit.CNPJ.clear();
  Emit.xNome.clear();
  Emit.xFant.clear();
  Emit.EnderEmit = TenderEmit();
  Emit.IE.clear();
  Emit.IM.clear();
  Emit.cRegTrib = RTSimplesNacional;
  Emit.cRegTribISSQN = RTISSNenhum;
  Emit.indRatISSQN = irSim;
  ClearSessao();
}

void TCFe::ClearSessao() {
  xml_original_.clear();
  nome_arquivo_.clear();
  ide.cNF = 0;
  ide.nCFe = 0;
  ide.SetDataHoraEmissao(0);
  ide.cDV = 0;
  ide.assinaturaQRCODE.clear();
  Dest = TDest();
  Entrega = TEntrega();
  Det.Clear();
  Pagto.Clear();
  InfAdic.obsFisco.Clear();
  obsFisco.Clear();
  InfAdic.infCpl.clear();
  Total = TTotal();
  signature.Clear();
}

std::string TCFe::GerarXML(bool ApenasTagsAplicacao) {
  TCFeW writer(*this);
  writer.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
  writer.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
  writer.Gerador.Opcoes.IdentarXML = IdentarXML;
  writer.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
  writer.Opcoes.AjustarTagNro = AjustarTagNro;
  writer.Opcoes.Declaracao = kDeclaracao;
  writer.Gerador.Opcoes.Alertas = false;  // not consulted here
  writer.GerarXml(ApenasTagsAplicacao);
  std::string text = writer.Gerador.ArquivoFormatoXML.Extrair();
  if (base::IsAscii(text)) {
    xml_original_ = std::move(text);
  } else {
    xml_original_ = kDeclaracao;
    xml_original_ += base::ThroughAnsi(std::string_view(text).substr(kDeclaracao.size()));
  }
  return xml_original_;
}

std::string TCFe::GetAsXMLString() {
  if (!xml_original_.empty()) return xml_original_;
  return GerarXML(false);
}

void TCFe::SetXMLString(const std::string& AValue) {
  // Valid UTF-8 is read as such (devices return UTF-8 without a declaration), any
  // other text in the ANSI code page. A UTF-8 declaration among the first 50
  // characters is taken out.
  std::string head = base::LowerCase(std::string_view(AValue).substr(0, 50));
  size_t encoding = head.find("encoding");
  bool declarada =
      encoding != std::string::npos && head.find("utf-8", encoding) != std::string::npos;
  const bool ansi = !base::IsValidUtf8(AValue);
  std::string text = ansi ? base::AnsiToUtf8(AValue) : std::string();
  std::string_view bytes = ansi ? std::string_view(text) : std::string_view(AValue);
  size_t start = declarada ? bytes.find("<?") : std::string::npos;
  size_t end = start == std::string::npos ? start : bytes.find("?>", start);
  if (end != std::string::npos) {
    // Copied once without the declaration.
    std::string sem_declaracao;
    sem_declaracao.reserve(bytes.size() - (end + 2 - start));
    sem_declaracao.append(bytes.substr(0, start)).append(bytes.substr(end + 2));
    text = std::move(sem_declaracao);
  } else if (!ansi) {
    text = AValue;
  }
  // A device's coupon clears the document before it is read; a failed read still
  // leaves XMLOriginal and NomeArquivo as they were.
  std::string original = std::move(xml_original_);  // replaced on success
  std::string nome = nome_arquivo_;
  try {
    TCFeR reader(*this);
    reader.Scanner.SetArquivo(std::move(text));
    reader.LerXml();
  } catch (...) {
    xml_original_ = std::move(original);
    nome_arquivo_ = std::move(nome);
    throw;
  }
  xml_original_ = AValue;
}

bool TCFe::LoadFromFile(const std::string& AFileName) {
  std::string bytes = base::ReadWholeFile(AFileName);
  // A byte-order mark selects UTF-8 or UTF-16, whose text then travels in the ANSI
  // code page; without one the file's own bytes go on.
  if (std::optional<std::string> text = base::DecodeAfterByteOrderMark(bytes))
    bytes = base::Utf8ToAnsi(*text);
  // Lines joined again, each followed by CR LF.
  std::string joined;
  joined.reserve(bytes.size() + 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      joined += "\r\n";
    } else {
      joined += bytes[i];
    }
  }
  if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') joined += "\r\n";
  SetXMLString(joined);
  nome_arquivo_ = AFileName;
  return true;
}

bool TCFe::SaveToFile(const std::string& AFileName) {
  base::WriteFileAtomic(AFileName, GetAsXMLString());
  nome_arquivo_ = AFileName;
  return true;
}

}  // namespace tarvik::cfe
