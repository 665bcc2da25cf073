/*
 * Decodes a JPEG logo into 8-bit RGB pixels with libjpeg. Decoder errors jump back with longjmp to
 * the setjmp point in LoadFromJpeg, which destroys the decompressor and throws with libjpeg's
 * message. Width, height and pixels are assigned only after a full decode, so a failed load leaves
 * the previous picture in place.
 */
#include "receipt/picture.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

#include "base/exceptions.h"
#include "base/file_util.h"

namespace tarvik::receipt {
namespace {

// base must stay the first member: OnJpegError gets back to the whole struct by casting the
// jpeg_error_mgr pointer that libjpeg hands it.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  // The message is formatted into the buffer before the jump, while the decoder state it describes
  // still exists.
  errors->base.format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (a truncated scan, say) are not printed: the decoder's best effort is kept.
void IgnoreJpegMessage(j_common_ptr) {}

}  // namespace

void TPicture::LoadFromJpeg(const std::string& bytes) {
  // Before libjpeg is involved, the start-of-image marker FF D8 must be present and there must be
  // at least 3 bytes.
  if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xD8)
    throw base::EPdvException("Imagem do logotipo não é JPEG");

  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  // Replaces libjpeg's standard error exit, which would end the whole process, with the jump back
  // into this function.
  errors.base.error_exit = OnJpegError;
  errors.base.output_message = IgnoreJpegMessage;
  errors.message[0] = '\0';
  // Only plain data lives across the jump: the pixels go to a vector sized after it.
  std::vector<std::uint8_t> pixels;
  // setjmp returns zero when first called and nonzero when OnJpegError jumps back; from then on
  // the decompressor is destroyed and an exception thrown.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    throw base::EPdvException(std::string("Imagem JPEG inválida: ") + errors.message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  // Asking for RGB output makes grayscale and other sources come out as 3 bytes per pixel, as the
  // stride below assumes.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t stride = std::size_t(info.output_width) * 3;
  pixels.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    // Each scanline is decoded straight into its own row of the buffer: row y starts at stride
    // times y.
    JSAMPROW row = pixels.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  const int width = int(info.output_width), height = int(info.output_height);
  jpeg_destroy_decompress(&info);
  // Reached only after a successful decode, so an error never leaves a picture half replaced.
  fWidth = width;
  fHeight = height;
  fPixels = std::move(pixels);
}

void TPicture::LoadFromFile(const std::string& path) {
  LoadFromJpeg(base::ReadWholeFile(path));
}

void TPicture::Clear() {
  fWidth = fHeight = 0;
  fPixels.clear();
}

}  // namespace tarvik::receipt
