/*
 * Submits one composed message through libcurl's SMTP support. EnviarSMTP checks the host and
 * port, initialises libcurl once, then calls Enviar up to max(tentativas, 1) times, with a pause
 * before each retry. It stops at the first success or the first non-transient failure and throws
 * the last attempt's error text. Each Enviar uses a fresh easy handle: the scheme follows the
 * security mode, the message is streamed through ReadUpload, and the debug callback keeps the
 * server's last reply so a failure can be reported and classified.
 */
#include "mail/smtp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "base/text.h"

namespace tarvik::mail {
namespace {

constexpr char kPrefixo[] = "SMTP Error: ";

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host name or address that cannot change the URL around it.
bool HostValido(const std::string& host) {
  // Only letters, digits, '.', '-' and '_' are accepted, so no ':', '/', '@' or '?' can reach the
  // URL built in Enviar.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
  });
}

struct Upload {
  const std::string& bytes;
  size_t offset = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  // The copy is capped at what remains; once offset reaches the end it returns 0, which tells
  // libcurl the upload is complete.
  const size_t n = std::min(size * count, upload->bytes.size() - upload->offset);
  std::memcpy(buffer, upload->bytes.data() + upload->offset, n);
  upload->offset += n;
  return n;
}

// Keeps the last line the server sent; nothing the client sends is looked at.
int KeepReply(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  // Only data received from the server is kept; libcurl expects this callback to return 0.
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string text = base::Trim(std::string_view(data, size));
  const size_t line = text.rfind('\n');
  // One chunk may hold several lines, and only the last one is kept: "250-a\r\n550 no" leaves "550
  // no".
  if (line != std::string::npos) text = base::Trim(std::string_view(text).substr(line + 1));
  if (!text.empty()) *static_cast<std::string*>(user) = text;
  return 0;
}

struct Tentativa {
  CURLcode code = CURLE_OK;
  long reply = 0;  // the last reply code
  std::string erro;
  bool transitoria = false;
};

bool FalhaDeConexao(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

Tentativa Enviar(const TServidorSMTP& servidor, const TEnvelope& envelope,
                 const std::string& message) {
  std::unique_ptr<CURL, EasyCleanup> curl(curl_easy_init());
  if (!curl) return {CURLE_FAILED_INIT, 0, kPrefixo + std::string("libcurl"), false};
  const bool implicito = servidor.Seguranca == TSeguranca::segTLSImplicito;
  std::string url = (implicito ? "smtps://" : "smtp://") + servidor.Host;
  // With no port the URL leaves the choice to libcurl's scheme default, 25 for smtp and 465 for
  // smtps.
  if (!servidor.Port.empty()) url += ":" + servidor.Port;

  std::unique_ptr<curl_slist, SlistFree> rcpt;
  for (const std::string& to : envelope.RcptTo) {
    // curl_slist_append returns the list's head, which is the same pointer once the list exists.
    // Releasing before reset keeps the unique_ptr from freeing the list it is being handed back.
    // On a null result the old list is still owned and is freed as bad_alloc unwinds.
    curl_slist* next = curl_slist_append(rcpt.get(), ("<" + to + ">").c_str());
    if (!next) throw std::bad_alloc();
    rcpt.release();
    rcpt.reset(next);
  }
  Upload upload{message};
  std::string reply_text;
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // No signals are used for time-outs, since signal-based time-outs are not suited to a program
  // with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  const bool oportunista = servidor.Seguranca == TSeguranca::segSTARTTLSSeOferecido;
  // Opportunistic STARTTLS is never verified, even when VerificarCertificado is set.
  const bool verificar = servidor.VerificarCertificado && !oportunista;
  // CURLUSESSL_ALL makes a server without STARTTLS an error, while TRY carries on in clear text.
  curl_easy_setopt(c, CURLOPT_USE_SSL, oportunista ? CURLUSESSL_TRY : CURLUSESSL_ALL);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, verificar ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, verificar ? 2L : 0L);
  if (!servidor.Username.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, servidor.Username.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, servidor.Password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + envelope.MailFrom + ">").c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  // The debug callback is the one place libcurl hands over the server's replies.
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, KeepReply);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &reply_text);
  // VERBOSE must be on for libcurl to call the debug callback at all.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

  Tentativa tentativa;
  tentativa.code = curl_easy_perform(c);
  if (tentativa.code == CURLE_OK) return tentativa;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &tentativa.reply);
  // A reply of 400 or above is reported with the server's own text; 4xx is retried and 5xx is not,
  // so 451 retries while 550 gives up.
  if (tentativa.reply >= 400) {
    tentativa.erro = kPrefixo + reply_text;
    tentativa.transitoria = tentativa.reply < 500;
  } else {
    // Without a reply code, libcurl's error text is used, plus any detail from its buffer; only
    // the connection-class codes in FalhaDeConexao are retried.
    tentativa.erro = kPrefixo + std::string(curl_easy_strerror(tentativa.code));
    if (error_buffer[0]) tentativa.erro += std::string(": ") + error_buffer;
    tentativa.transitoria = FalhaDeConexao(tentativa.code);
  }
  return tentativa;
}

}  // namespace

void EnviarSMTP(const TServidorSMTP& servidor, const TEnvelope& envelope,
                const std::string& message, int tentativas, std::chrono::milliseconds pausa) {
  if (!HostValido(servidor.Host)) throw ESMTPError(kPrefixo + std::string("servidor inválido"));
  // The port must be empty or all digits, which is checked before any connection is tried.
  if (!base::IsAllDigits(servidor.Port) && !servidor.Port.empty())
    throw ESMTPError(kPrefixo + std::string("porta inválida"));
  InitCurl();
  Tentativa ultima;
  // Zero or a negative count still makes one attempt.
  for (int n = 1; n <= std::max(tentativas, 1); ++n) {
    // The pause comes only between attempts, never before the first.
    if (n > 1) std::this_thread::sleep_for(pausa);
    ultima = Enviar(servidor, envelope, message);
    if (ultima.code == CURLE_OK) return;
    if (!ultima.transitoria) break;
  }
  throw ESMTPError(ultima.erro);
}

}  // namespace tarvik::mail
