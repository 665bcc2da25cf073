/*
 * Runs each SAT command against the locked state folder and builds its answer string. Most
 * commands first pass CheckCode, which keeps one wrong-attempt counter and one lockout deadline in
 * the state shared by every family. A sale goes through PrepareSale, opens the Signer, takes the
 * next coupon number, issues and signs the CFe, and only then records it under the ultimo_cfe
 * keys. CancelarUltimaVenda reads those keys back to rebuild the cancelled coupon's values and
 * accepts only the last key. detail_ keeps each refusal's reason for the log.
 */
#include "device.h"

#include <cstdio>
#include <memory>

#include "amount.h"
#include "answer.h"
#include "check_digits.h"
#include "coupon_writer.h"
#include "crypto.h"
#include "ini.h"
#include "local_time.h"
#include "messages.h"
#include "sale_calc.h"
#include "sale_reader.h"
#include "sale_rules.h"
#include "xml_document.h"

namespace satemu {
namespace {

// A cancellation is accepted up to 1800 seconds after the coupon's recorded issue time.
constexpr int kCancelWindowSeconds = 30 * 60;

// The 16-byte buffer fits every format used here, such as %06d for numbers up to 999999.
std::string Format(const char* format, int value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The sale input checked and computed, or the answer code that refuses it.
struct PreparedSale {
  Sale sale;
  int return_code = 0;  // 0, 6004, 6005 or 6010
  Verdict verdict;
  std::string detail;
};

PreparedSale PrepareSale(std::string_view dados, const Settings& settings) {
  PreparedSale p;
  // Records the refusal and moves the whole PreparedSale out as the return value, so `p` must not
  // be used after a call.
  auto refuse = [&](int code, int validation, std::string detail) {
    p.return_code = code;
    p.verdict.code = validation;
    p.detail = std::move(detail);
    return std::move(p);
  };
  // Checks run cheapest first: size, XML parse, optional schema, the software house binding, then
  // CheckSale.
  if (dados.size() > kMaxInputBytes) return refuse(6005, 0, "dadosVenda acima de 1.500 KB");
  std::string error;
  std::unique_ptr<XmlDocument> document = XmlDocument::Parse(dados, &error);
  if (!document) return refuse(6010, 1999, error);
  if (!settings.sale_schema.empty() &&
      !ValidateWithSchema(*document, settings.sale_schema, &error)) {
    return refuse(6010, 1999, "Esquema: " + error);
  }
  if (!ReadSale(*document, &p.sale)) return refuse(6010, 1999, "dadosVenda sem CFe/infCFe");
  const Sale& sale = p.sale;
  // A missing or malformed ide CNPJ is not refused here; only a valid one that differs from the
  // bound software house gives 6004.
  if (sale.ide_CNPJ && IsValidCnpj(*sale.ide_CNPJ) &&
      *sale.ide_CNPJ != settings.cnpj_software_house) {
    return refuse(6004, 0, "CNPJ da software house difere do vinculado");
  }
  // A blank signAC passes, while a non-blank one must equal the bound signature after trimming.
  if (sale.signAC && !Trim(*sale.signAC).empty() && Trim(*sale.signAC) != settings.sign_ac) {
    return refuse(6004, 0, "signAC difere da assinatura vinculada");
  }
  // ComputeSale returns a fresh verdict, so the alert from CheckSale is saved and restored only
  // when the computation also succeeds.
  p.verdict = CheckSale(p.sale, settings);
  if (!p.verdict.code) {
    int alert = p.verdict.alert;
    p.verdict = ComputeSale(&p.sale, settings.max_total_cents);
    if (!p.verdict.code) p.verdict.alert = alert;
  }
  // Any validation code becomes return code 6010, which callers expand into a detailed refusal.
  if (p.verdict.code) p.return_code = 6010;
  return p;
}

std::string Consumer(const Sale& sale) {
  // A CNPJ takes precedence over a CPF, and with neither the consumer is empty.
  return sale.dest_CNPJ ? *sale.dest_CNPJ : sale.dest_CPF.value_or("");
}

struct Document {
  Issue issue;
  std::string xml;
};

// Date and time come from the same `now`, so dEmi and hEmi agree. cNF is six fresh random digits
// per call, so two issues with one number still get different keys.
Issue NewIssue(const Settings& s, const std::string& cnpj, int nCFe, time_t now) {
  Issue issue;
  issue.dEmi = FormatLocalTime(now, "%Y%m%d");
  issue.hEmi = FormatLocalTime(now, "%H%M%S");
  issue.nCFe = Format("%06d", nCFe);
  issue.cNF = RandomDigits(6);
  issue.key = AccessKey(s.cuf, issue.dEmi, cnpj, s.serial, issue.nCFe, issue.cNF);
  return issue;
}

Document IssueSale(const Sale& sale, const Settings& s, const Signer& signer, int nCFe,
                   time_t now) {
  Document d;
  d.issue = NewIssue(s, *sale.emit_CNPJ, nCFe, now);
  // The QR signature covers the key, date, time, the total with two decimals and the consumer.
  // This line dereferences sale.emit_CNPJ, so it must be present.
  d.issue.assinaturaQRCODE = signer.Sign(QrCodeData(
      d.issue.key, d.issue.dEmi, d.issue.hEmi, FormatDecimal(sale.totals.vCFe, 2), Consumer(sale)));
  d.xml = SignDocument("CFe", WriteSaleInfCFe(sale, s, d.issue), d.issue.key, signer);
  return d;
}

int NextCouponNumber(const StateFolder& state) {
  // Numbers run from 1 to 999999 and wrap: a stored 999999 yields 1, and an empty state yields 1
  // from the default 0.
  int64_t last = state.GetInt("ultimo_nCFe", 0);
  return static_cast<int>(last >= 999999 ? 1 : last + 1);
}

bool ValidActivationCodeForm(const std::string& code) {
  // Only the length is checked, 8 to 32 characters.
  return code.size() >= 8 && code.size() <= 32;
}

}  // namespace

int LockoutMinutes(int wrong_attempts) {
  // Only every third wrong attempt up to 36 locks. Attempt 3 gives 1<<1 = 2 minutes, 6 gives 4 and
  // 36 gives 1<<12 = 4096, while 4 or 37 give 0.
  if (wrong_attempts <= 0 || wrong_attempts % 3 != 0 || wrong_attempts > 36) return 0;
  return 1 << (wrong_attempts / 3);
}

Device::Device(const Settings& settings, StateFolder* state, int session, time_t now)
    : settings_(settings), state_(state), session_(session), now_(now) {}

std::string Device::Refuse(int family, int validation_code, int item, const std::string& detail) {
  detail_ = detail;
  // Family 6 refuses with 6010, and every other family with family*1000+7; for example, family 7
  // gives 7007.
  int code = family * 1000 + (family == 6 ? 10 : 7);
  return CodedAnswer(session_, code, validation_code, ValidationMessage(validation_code, item));
}

std::string Device::CheckCode(const std::string& cod, int family) {
  // The lockout is tested before the code, so even the right code is refused until bloqueio_ate
  // has passed.
  if (now_ < state_->GetInt("bloqueio_ate")) {
    detail_ = "bloqueado por código de ativação incorreto";
    if (family == 6) return CodedAnswer(session_, 6009, 0, ReturnMessage(6009));
    if (family == 7) return CodedAnswer(session_, 7006, 0, ReturnMessage(7006));
    return UnknownErrorAnswer(session_, family, ReturnMessage(6009));
  }
  if (cod == settings_.activation_code) {
    state_->SetInt("tentativas_codigo", 0);
    return "";
  }
  int attempts = static_cast<int>(state_->GetInt("tentativas_codigo")) + 1;
  // `attempts` includes the wrong try now being handled.
  if (int minutes = LockoutMinutes(attempts)) {
    state_->SetInt("bloqueio_ate", now_ + minutes * 60);
  }
  // After the 36th wrong attempt the counter restarts at 0, so the schedule begins again at 2
  // minutes.
  state_->SetInt("tentativas_codigo", attempts >= 36 ? 0 : attempts);
  detail_ = "código de ativação incorreto, tentativa " + std::to_string(attempts);
  switch (family) {
    case 6:
      return CodedAnswer(session_, 6001, 0, ReturnMessage(6001));
    case 7:
      return CodedAnswer(session_, 7001, 0, ReturnMessage(7001));
    case 9:
    case 10:
    case 11:
    case 18:
      // These families answer with only family*1000+1, for example 10001.
      return ShortAnswer(session_, family * 1000 + 1);
    default:
      return UnknownErrorAnswer(session_, family, ReturnMessage(6001));
  }
}

std::string Device::EnviarDadosVenda(const std::string& cod, std::string_view dados) {
  if (std::string refusal = CheckCode(cod, 6); !refusal.empty()) return refusal;
  // The blocked flag is checked only after the code, and both the signature and the software house
  // CNPJ must be bound before any input is read.
  if (state_->GetInt("bloqueado")) return CodedAnswer(session_, 6006, 0, ReturnMessage(6006));
  if (settings_.sign_ac.empty() || settings_.cnpj_software_house.empty()) {
    return CodedAnswer(session_, 6003, 0, ReturnMessage(6003));
  }
  PreparedSale p = PrepareSale(dados, settings_);
  if (p.return_code == 6010) return Refuse(6, p.verdict.code, p.verdict.item, p.detail);
  if (p.return_code) {
    detail_ = p.detail;
    return CodedAnswer(session_, p.return_code, 0, ReturnMessage(p.return_code));
  }
  std::string error;
  // A missing or unreadable key pair gives an unknown-error answer before any coupon number is
  // consumed.
  std::shared_ptr<const Signer> signer =
      Signer::Open(state_->dir(), settings_.serial, settings_.cnpj, &error);
  if (!signer) return UnknownErrorAnswer(session_, 6, error);
  int nCFe = NextCouponNumber(*state_);
  Document d = IssueSale(p.sale, settings_, *signer, nCFe, now_);
  const Sale& sale = p.sale;
  std::string vCFe = FormatDecimal(sale.totals.vCFe, 2);
  // The alert goes out as four digits (5 becomes "0005"), the signed XML as Base64, and the key
  // with a "CFe" prefix.
  std::string answer = Answer(session_, 6000,
                              {Format("%04d", p.verdict.alert), ReturnMessage(6000), "", "",
                               Base64(d.xml), d.issue.dEmi + d.issue.hEmi, "CFe" + d.issue.key,
                               vCFe, Consumer(sale), d.issue.assinaturaQRCODE});

  // State is written only once the coupon and answer are complete, so an earlier failure leaves
  // the last number and coupon untouched.
  state_->SetInt("ultimo_nCFe", nCFe);
  state_->Set("ultimo_cfe.chave", d.issue.key);
  state_->Set("ultimo_cfe.dEmi", d.issue.dEmi);
  state_->Set("ultimo_cfe.hEmi", d.issue.hEmi);
  state_->SetInt("ultimo_cfe.emitido", now_);
  state_->Set("ultimo_cfe.vCFe", vCFe);
  state_->Set("ultimo_cfe.CNPJ", *sale.emit_CNPJ);
  state_->Set("ultimo_cfe.IE", *sale.IE);
  state_->Set("ultimo_cfe.IM", sale.IM.value_or(""));
  // The tag records where the consumer value came from and follows Consumer's choice of CNPJ
  // before CPF.
  state_->Set("ultimo_cfe.dest", sale.dest_CNPJ ? "CNPJ" : sale.dest_CPF ? "CPF" : "");
  state_->Set("ultimo_cfe.destValor", Consumer(sale));
  state_->SetInt("ultimo_cfe.cancelado", 0);
  state_->SetInt("ultima_sessao_fiscal", session_);
  return answer;
}

std::string Device::CancelarUltimaVenda(const std::string& cod, const std::string& chave,
                                        std::string_view dados) {
  if (std::string refusal = CheckCode(cod, 7); !refusal.empty()) return refusal;
  if (state_->GetInt("bloqueado")) return CodedAnswer(session_, 7003, 0, ReturnMessage(7003));
  std::string last = state_->Get("ultimo_cfe.chave");
  // Only the last issued coupon can be cancelled, and `chave` must be "CFe" followed by its stored
  // key.
  if (last.empty() || chave != "CFe" + last) {
    return Refuse(7, 1999, 0, "a chave não é a do último CF-e emitido");
  }
  if (state_->GetInt("ultimo_cfe.cancelado")) return Refuse(7, 1218, 0, "CF-e já cancelado");
  // A coupon recorded at time t can still be cancelled at t+1800 and is refused at t+1801.
  if (now_ - state_->GetInt("ultimo_cfe.emitido") > kCancelWindowSeconds) {
    return Refuse(7, 1999, 0, "prazo de 30 minutos para o cancelamento esgotado");
  }
  if (dados.size() > kMaxInputBytes) return Refuse(7, 1999, 0, "dadosCancelamento grande demais");
  std::string error;
  std::unique_ptr<XmlDocument> document = XmlDocument::Parse(dados, &error);
  Cancellation input;
  if (!document || !ReadCancellation(*document, &input)) {
    return Refuse(7, 1999, 0, document ? "dadosCancelamento sem CFeCanc/infCFe" : error);
  }
  // chCanc inside the XML must repeat the `chave` argument exactly, prefix included.
  if (input.chCanc != chave) return Refuse(7, 1999, 0, "chCanc difere da chave informada");
  if (!input.ide_CNPJ || !IsValidCnpj(*input.ide_CNPJ)) return Refuse(7, 1224, 0, "");
  if (!input.signAC || Trim(*input.signAC) != settings_.sign_ac ||
      *input.ide_CNPJ != settings_.cnpj_software_house) {
    return Refuse(7, 1085, 0, "vinculação do AC não confere");
  }
  // numeroCaixa must be exactly three digits.
  if (!input.numeroCaixa || input.numeroCaixa->size() != 3 || !AllDigits(*input.numeroCaixa)) {
    return Refuse(7, 1999, 0, "numeroCaixa inválido");
  }
  std::shared_ptr<const Signer> signer =
      Signer::Open(state_->dir(), settings_.serial, settings_.cnpj, &error);
  if (!signer) return UnknownErrorAnswer(session_, 7, error);

  // The cancelled coupon's values come from the state saved at issue, not from the cancellation
  // input.
  CancelledCoupon original{last,
                           state_->Get("ultimo_cfe.dEmi"),
                           state_->Get("ultimo_cfe.hEmi"),
                           state_->Get("ultimo_cfe.CNPJ"),
                           state_->Get("ultimo_cfe.IE"),
                           state_->Get("ultimo_cfe.IM"),
                           state_->Get("ultimo_cfe.dest"),
                           state_->Get("ultimo_cfe.destValor"),
                           state_->Get("ultimo_cfe.vCFe")};
  // The cancellation consumes its own number and key, but ultimo_cfe.chave still names the sale,
  // so a second cancellation hits the cancelado flag (1218).
  int nCFe = NextCouponNumber(*state_);
  Issue issue = NewIssue(settings_, original.CNPJ_emit, nCFe, now_);
  // The QR data repeats the sale's total and consumer under the cancellation's new key, date and
  // time.
  issue.assinaturaQRCODE = signer->Sign(
      QrCodeData(issue.key, issue.dEmi, issue.hEmi, original.vCFe, original.dest_value));
  std::string xml = SignDocument(
      "CFeCanc", WriteCancellationInfCFe(input, original, settings_, issue), issue.key, *signer);
  state_->SetInt("ultimo_nCFe", nCFe);
  state_->SetInt("ultimo_cfe.cancelado", 1);
  state_->SetInt("ultima_sessao_fiscal", session_);
  return Answer(session_, 7000,
                {"0000", ReturnMessage(7000), "", "", Base64(xml), issue.dEmi + issue.hEmi,
                 "CFe" + issue.key, original.vCFe, original.dest_value, issue.assinaturaQRCODE});
}

std::string Device::TesteFimAFim(const std::string& cod, std::string_view dados) {
  if (std::string refusal = CheckCode(cod, 9); !refusal.empty()) return refusal;
  PreparedSale p = PrepareSale(dados, settings_);
  // Any refusal becomes a family-9 unknown-error answer, carrying the validation message for 6010
  // and the return message otherwise.
  if (p.return_code) {
    detail_ = p.detail;
    std::string message = p.return_code == 6010 ? ValidationMessage(p.verdict.code, p.verdict.item)
                                                : ReturnMessage(p.return_code);
    return UnknownErrorAnswer(session_, 9, message);
  }
  std::string error;
  std::shared_ptr<const Signer> signer =
      Signer::Open(state_->dir(), settings_.serial, settings_.cnpj, &error);
  if (!signer) return UnknownErrorAnswer(session_, 9, error);
  // The test coupon carries number 000000 and does not count as an issue.
  Document d = IssueSale(p.sale, settings_, *signer, 0, now_);
  // No state is written, so the coupon number and the last coupon stay as they were.
  return Answer(session_, 9000,
                {ReturnMessage(9000), "", "", Base64(d.xml), d.issue.dEmi + d.issue.hEmi,
                 d.issue.nCFe, "CFe" + d.issue.key});
}

std::string Device::ConsultarSAT() { return ShortAnswer(session_, 8000); }

std::string Device::ConsultarStatusOperacional(const std::string& cod) {
  if (std::string refusal = CheckCode(cod, 10); !refusal.empty()) return refusal;
  std::string key = state_->Get("ultimo_cfe.chave");
  // This is empty when no coupon has been issued, and the current time is reported in its place.
  std::string last_date = state_->Get("ultimo_cfe.dEmi") + state_->Get("ultimo_cfe.hEmi");
  std::string today = FormatLocalTime(now_, "%Y%m%d%H%M%S");
  // The network and memory fields are fixed text, and the three key fields all repeat the last
  // coupon's key. The last two dates are today and today's month and day five years on. The final
  // field is "2" when the device is blocked, else "0".
  return Answer(session_, 10000,
                {ReturnMessage(10000),
                 "",
                 "",
                 settings_.serial,
                 "DHCP",
                 "192.168.000.100",
                 "00:00:00:00:00:00",
                 "255.255.255.000",
                 "192.168.000.001",
                 "008.008.008.008",
                 "008.008.004.004",
                 "CONECTADO",
                 "ALTO",
                 "4 GB",
                 "1 MB",
                 today,
                 settings_.versao_sb,
                 settings_.layout_version,
                 key,
                 key,
                 key,
                 last_date.empty() ? today : last_date,
                 today,
                 today.substr(0, 8),
                 std::to_string(std::stoi(today.substr(0, 4)) + 5) + today.substr(4, 4),
                 state_->GetInt("bloqueado") ? "2" : "0"});
}

std::string Device::ConsultarNumeroSessao(const std::string& cod, int number) {
  if (std::string refusal = CheckCode(cod, 11); !refusal.empty()) return refusal;
  // Returns the answer stored for that session unchanged, or 11003 when none is kept.
  if (std::optional<std::string> stored = state_->StoredAnswer(number)) return *stored;
  return ShortAnswer(session_, 11003);
}

std::string Device::ConsultarUltimaSessaoFiscal(const std::string& cod) {
  if (std::string refusal = CheckCode(cod, 11); !refusal.empty()) return refusal;
  // The default -1 means no sale or cancellation has been recorded yet.
  int64_t last = state_->GetInt("ultima_sessao_fiscal", -1);
  if (last >= 0) {
    if (std::optional<std::string> stored = state_->StoredAnswer(static_cast<int>(last))) {
      return *stored;
    }
  }
  return ShortAnswer(session_, 11003);
}

std::string Device::ExtrairLogs(const std::string& cod) {
  if (std::string refusal = CheckCode(cod, 15); !refusal.empty()) return refusal;
  return Answer(session_, 15000, {ReturnMessage(15000), "", "", Base64(state_->Log())});
}

std::string Device::AtivarSAT(int subcomando, const std::string& cod, const std::string& cnpj,
                              int cuf) {
  // cuf is formatted with two digits, so 5 becomes "05" before it is compared. This command runs
  // no activation-code check.
  if (subcomando < 1 || subcomando > 3 || !ValidActivationCodeForm(cod) ||
      Format("%02d", cuf) != settings_.cuf) {
    detail_ = "subComando, código de ativação ou cUF inválido";
    return UnknownErrorAnswer(session_, 4, "Dados de ativação inválidos.");
  }
  std::string digits;
  // Punctuation is dropped, and only the digits must equal the configured CNPJ.
  for (char c : cnpj) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits != settings_.cnpj) return ShortAnswer(session_, 4002);
  return ShortAnswer(session_, 4000);
}

std::string Device::AssociarAssinatura(const std::string& cod, const std::string& cnpj_value,
                                       const std::string& assinatura) {
  if (std::string refusal = CheckCode(cod, 13); !refusal.empty()) return refusal;
  // cnpj_value is 28 characters: the first 14 must form a valid CNPJ and the last 14 must equal
  // the configured one. The signature must be non-blank and at most 344 characters.
  bool ok = cnpj_value.size() == 28 && IsValidCnpj(cnpj_value.substr(0, 14)) &&
            cnpj_value.substr(14) == settings_.cnpj && !Trim(assinatura).empty() &&
            assinatura.size() <= 344;
  int code = ok ? 13000 : 13002;
  return CodedAnswer(session_, code, ok ? 0 : 1540, ReturnMessage(code));
}

std::string Device::AtualizarSoftwareSAT(const std::string& cod) {
  if (std::string refusal = CheckCode(cod, 14); !refusal.empty()) return refusal;
  return ShortAnswer(session_, 14000);
}

std::string Device::BloquearSAT(const std::string& cod) {
  if (std::string refusal = CheckCode(cod, 16); !refusal.empty()) return refusal;
  // Blocking twice answers 16001 and leaves the flag set.
  if (state_->GetInt("bloqueado")) return ShortAnswer(session_, 16001);
  state_->SetInt("bloqueado", 1);
  return ShortAnswer(session_, 16000);
}

std::string Device::DesbloquearSAT(const std::string& cod) {
  if (std::string refusal = CheckCode(cod, 17); !refusal.empty()) return refusal;
  // After the code check, unblocking succeeds whether or not the device was blocked.
  state_->SetInt("bloqueado", 0);
  return ShortAnswer(session_, 17000);
}

std::string Device::ComunicarCertificadoICPBRASIL(const std::string& cod, const std::string& cert) {
  if (std::string refusal = CheckCode(cod, 5); !refusal.empty()) return refusal;
  if (Trim(cert).empty()) return UnknownErrorAnswer(session_, 5, ValidationMessage(1084));
  return ShortAnswer(session_, 5000);
}

std::string Device::ConfigurarInterfaceDeRede(const std::string& cod, std::string_view dados) {
  if (std::string refusal = CheckCode(cod, 12); !refusal.empty()) return refusal;
  std::string error;
  std::unique_ptr<XmlDocument> document = XmlDocument::Parse(dados, &error);
  // The only checks are that the XML parses and that its root element is config.
  bool ok = document && IsElement(document->root(), "config");
  if (!ok) detail_ = document ? "raiz diferente de config" : error;
  return ShortAnswer(session_, ok ? 12000 : 12001);
}

std::string Device::TrocarCodigoDeAtivacao(const std::string& cod, int opcao,
                                           const std::string& novo,
                                           const std::string& confirmacao) {
  // Option 2 checks the emergency code instead and skips CheckCode, so neither the lockout nor the
  // attempt counter applies. An empty emergency code refuses every such call.
  if (opcao == 2) {
    if (settings_.emergency_code.empty() || cod != settings_.emergency_code) {
      return ShortAnswer(session_, 18002);
    }
  } else if (std::string refusal = CheckCode(cod, 18); !refusal.empty()) {
    return refusal;
  }
  // The new code and its confirmation must match and be 8 to 32 characters long. An opcao other
  // than 1 or 2 first passes CheckCode and is refused here.
  if ((opcao != 1 && opcao != 2) || novo != confirmacao || !ValidActivationCodeForm(novo)) {
    detail_ = "opção ou novo código inválido";
    return UnknownErrorAnswer(session_, 18, "Novo código de ativação inválido.");
  }
  return ShortAnswer(session_, 18000);
}

}  // namespace satemu
