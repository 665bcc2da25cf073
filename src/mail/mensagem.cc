/*
 * Builds a MIME message with GMime and returns its serialized bytes with CRLF line ends.
 * ComporMensagem sets From, To, Subject, a local Date and a Message-ID taken from the sender's
 * domain. The UTF-8 quoted-printable body becomes either the whole message or the first part of a
 * multipart/mixed, with one base64 part per attachment after it. GMime and GLib objects are held
 * in unique_ptrs with their matching release calls, so each is freed on every exit path, including
 * when an attachment cannot be read. GMime takes its own reference when an object is added to a
 * list, part or message, so dropping the local pointer afterwards keeps the added object alive.
 */
#include "mail/mensagem.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "base/file_util.h"
#include "base/text.h"

namespace tarvik::mail {
namespace {

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct FormatOptionsFree {
  void operator()(GMimeFormatOptions* options) const { g_mime_format_options_free(options); }
};
struct DateTimeUnref {
  void operator()(GDateTime* date) const { g_date_time_unref(date); }
};
struct GFree {
  void operator()(char* text) const { g_free(text); }
};

void InitGMime() {
  static std::once_flag once;
  // call_once runs g_mime_init a single time even when messages are composed from several threads.
  std::call_once(once, [] { g_mime_init(); });
}

void AddMailbox(InternetAddressList* list, const std::string& name, const std::string& address) {
  GPtr<InternetAddress> mailbox(internet_address_mailbox_new(name.c_str(), address.c_str()));
  // The UTF-8 charset lets a non-ASCII display name be encoded in the header.
  internet_address_set_charset(mailbox.get(), "utf-8");
  internet_address_list_add(list, mailbox.get());
}

const char* ContentSubtype(const std::filesystem::path& file) {
  // The extension is compared in lower case, so "NOTA.PDF" gives "pdf". Any other extension, or
  // none, falls back to "octet-stream".
  const std::string extension = base::LowerCase(file.extension().string());
  if (extension == ".pdf") return "pdf";
  if (extension == ".xml") return "xml";
  return "octet-stream";
}

GPtr<GMimeDataWrapper> Content(const std::string& bytes) {
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  return GPtr<GMimeDataWrapper>(
      g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
}

GPtr<GMimePart> Attachment(const std::filesystem::path& file) {
  const std::string bytes = base::ReadWholeFile(file);
  GPtr<GMimePart> part(g_mime_part_new_with_type("application", ContentSubtype(file)));
  g_mime_part_set_content(part.get(), Content(bytes).get());
  // Base64 is set explicitly, so binary content such as a PDF is carried as-is over a text-only
  // transport.
  g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
  g_mime_object_set_disposition(GMIME_OBJECT(part.get()), GMIME_DISPOSITION_ATTACHMENT);
  g_mime_part_set_filename(part.get(), file.filename().string().c_str());
  return part;
}

// The body goes as UTF-8 whatever its characters (GMime's own setter would pick the
// smallest charset that fits).
GPtr<GMimeTextPart> BodyPart(const TMensagem& mensagem) {
  GPtr<GMimeTextPart> part(g_mime_text_part_new_with_subtype(mensagem.IsHTML ? "html" : "plain"));
  g_mime_part_set_content(GMIME_PART(part.get()), Content(mensagem.Body).get());
  g_mime_text_part_set_charset(part.get(), "utf-8");
  g_mime_part_set_content_encoding(GMIME_PART(part.get()), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  return part;
}

std::string DomainOf(const std::string& address) {
  // The domain is taken after the last '@': "a@b@host" gives "host". Without an '@', or with one
  // at the end, the result is "localhost".
  const size_t at = address.rfind('@');
  return at == std::string::npos || at + 1 == address.size() ? "localhost" : address.substr(at + 1);
}

}  // namespace

std::string ComporMensagem(const TMensagem& mensagem) {
  InitGMime();
  GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
  AddMailbox(g_mime_message_get_from(message.get()), mensagem.FromName, mensagem.From);
  for (const std::string& to : mensagem.To)
    AddMailbox(g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO), "", to);
  g_mime_message_set_subject(message.get(), mensagem.Subject.c_str(), "utf-8");
  std::unique_ptr<GDateTime, DateTimeUnref> now(g_date_time_new_now_local());
  g_mime_message_set_date(message.get(), now.get());
  std::unique_ptr<char, GFree> id(
      g_mime_utils_generate_message_id(DomainOf(mensagem.From).c_str()));
  g_mime_message_set_message_id(message.get(), id.get());

  GPtr<GMimeTextPart> body = BodyPart(mensagem);
  // With no attachments the text part alone is the message; otherwise it goes first in a
  // multipart/mixed.
  if (mensagem.Anexos.empty()) {
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(body.get()));
  } else {
    GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(body.get()));
    for (const auto& file : mensagem.Anexos)
      g_mime_multipart_add(mixed.get(), GMIME_OBJECT(Attachment(file).get()));
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
  }

  std::unique_ptr<GMimeFormatOptions, FormatOptionsFree> options(g_mime_format_options_new());
  // DOS newlines give the CRLF line ends that SMTP's DATA expects.
  g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
  GPtr<GMimeStream> out(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), options.get(), out.get());
  const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  // The bytes are copied out before `out` is released at return, since the array belongs to the
  // stream.
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

}  // namespace tarvik::mail
