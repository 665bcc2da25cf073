/*
 * Fetches one file over FTP with libcurl's easy interface. Connect checks the host text with
 * split_host, builds the URL from parts in a CURLU handle, sets the options on one CURL handle and
 * logs in with a request that has no body; Download then points the same URL's path at the file
 * and streams the body through write_piece into the caller's sink. Impl owns both handles and
 * curl's error buffer, which Perform turns into FtpError at the stage given; Download needs a
 * prior Connect.
 */
#include "update/ftp_client.h"

#include <curl/curl.h>

#include <optional>

#include "base/text.h"

namespace tarvik::update {
namespace {

// Used for connect, server-reply and accept waits, and as the idle limit of a transfer.
constexpr long kTimeoutSeconds = 60;

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct HostPort {
  std::string host;
  // Used when the host text names no port.
  std::string port = "21";
};

// Host names: letters, digits, dot, hyphen and underscore only, at least one character.
bool valid_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Only the characters inside the brackets are checked here, not the address's form.
bool valid_ipv6(std::string_view address) {
  if (address.empty()) return false;
  for (char c : address) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
              c == ':' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The size check runs first, so stoi never sees more than five digits; "0" and "65536" fail the
// range.
bool valid_port(std::string_view port) {
  return base::IsAllDigits(port) && port.size() <= 5 && std::stoi(std::string(port)) >= 1 &&
         std::stoi(std::string(port)) <= 65535;
}

// Only a host name or address and a port: nothing that could change the URL.
std::optional<HostPort> split_host(std::string_view text) {
  HostPort result;
  std::string_view rest;
  // A bracketed address keeps its brackets in host; only a port may follow the closing bracket.
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos || !valid_ipv6(text.substr(1, close - 1))) return {};
    result.host = std::string(text.substr(0, close + 1));
    rest = text.substr(close + 1);
  } else {
    // Without brackets the first colon ends the name, so "srv:2121" gives host srv and port 2121,
    // while an unbracketed IPv6 address fails because what follows its first colon is no port.
    size_t colon = text.find(':');
    if (!valid_name(text.substr(0, colon))) return {};
    result.host = std::string(text.substr(0, colon));
    rest = colon == std::string_view::npos ? "" : text.substr(colon);
  }
  if (!rest.empty()) {
    if (rest.front() != ':' || !valid_port(rest.substr(1))) return {};
    result.port = std::string(rest.substr(1));
  }
  return result;
}

// Shared with write_piece through CURLOPT_WRITEDATA for one Download.
struct Transfer {
  const std::function<void(std::string_view)>* sink;
  size_t max_bytes;
  size_t received = 0;
  std::string failure;  // why the transfer was cut short here
};

// libcurl's write callback: returning anything but `size` makes curl abort the transfer, and the
// reason is kept in failure for Download to report.
size_t write_piece(char* data, size_t, size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  // Bytes are counted before the sink is called, so a piece that crosses max_bytes never reaches
  // it.
  transfer.received += size;
  if (transfer.received > transfer.max_bytes) {
    transfer.failure = "arquivo grande demais";
    return 0;
  }
  // An exception must not cross curl's C callback, so it is caught here and its text kept.
  try {
    (*transfer.sink)(std::string_view(data, size));
  } catch (const std::exception& error) {
    transfer.failure = error.what();
    return 0;
  }
  return size;
}

}  // namespace

struct FtpClient::Impl {
  std::unique_ptr<CURL, CurlFree> curl;
  std::unique_ptr<CURLU, CurlFree> url;
  char error[CURL_ERROR_SIZE] = {};

  // Runs the transfer set up on the handle; raises FtpError at `stage` on failure.
  void Perform(FtpError::Stage stage) {
    // Cleared first so a message left by an earlier call is not reported for this one.
    error[0] = '\0';
    CURLcode code = curl_easy_perform(curl.get());
    // curl's detailed text from the buffer comes first; the generic text for the code is the
    // fallback.
    if (code != CURLE_OK) throw FtpError(stage, error[0] ? error : curl_easy_strerror(code));
  }
};

FtpClient::FtpClient() : impl_(std::make_unique<Impl>()) {}

FtpClient::~FtpClient() = default;

void FtpClient::Connect(const std::string& host, const std::string& user,
                        const std::string& password) {
  using Stage = FtpError::Stage;
  auto server = split_host(host);
  if (!server) throw FtpError(Stage::kConnect, "servidor FTP inválido");
  // Each Connect replaces both handles, dropping any earlier session.
  impl_->curl.reset(curl_easy_init());
  impl_->url.reset(curl_url());
  if (!impl_->curl || !impl_->url) throw FtpError(Stage::kConnect, "sem memória");
  CURLU* url = impl_->url.get();
  // Setting the URL part by part, from the checked host and port, keeps the host text from adding
  // a path, user or query.
  if (curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
      curl_url_set(url, CURLUPART_HOST, server->host.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url, CURLUPART_PORT, server->port.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url, CURLUPART_PATH, "/", 0) != CURLUE_OK)
    throw FtpError(Stage::kConnect, "servidor FTP inválido");
  CURL* curl = impl_->curl.get();
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, impl_->error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Restricts the handle to the ftp scheme.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_CURLU, url);
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  // Active data connections from the address of the control connection.
  curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);  // image type
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, kTimeoutSeconds * 1000);
  // A read time-out: the transfer ends when nothing arrives for 60 seconds.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
  // Connect and log in without a transfer; the session stays open for Download.
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  impl_->Perform(Stage::kConnect);
}

void FtpClient::Download(const std::string& name, const std::function<void(std::string_view)>& sink,
                         size_t max_bytes) {
  using Stage = FtpError::Stage;
  if (!impl_->curl) throw FtpError(Stage::kDownload, "não conectado");
  // The name sits under the URL's root; CURLU_URLENCODE percent-encodes it so all of its
  // characters stay part of the path.
  std::string path = "/" + name;
  if (curl_url_set(impl_->url.get(), CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) != CURLUE_OK)
    throw FtpError(Stage::kDownload, "nome de arquivo inválido");
  Transfer transfer{&sink, max_bytes, 0, {}};
  CURL* curl = impl_->curl.get();
  curl_easy_setopt(curl, CURLOPT_CURLU, impl_->url.get());
  // Undoes Connect's NOBODY so this request fetches the body.
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_piece);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  try {
    impl_->Perform(Stage::kDownload);
  } catch (const FtpError&) {
    // A cut made by write_piece replaces curl's generic write error with the reason kept in
    // transfer.
    if (!transfer.failure.empty()) throw FtpError(Stage::kDownload, transfer.failure);
    throw;
  }
}

}  // namespace tarvik::update
