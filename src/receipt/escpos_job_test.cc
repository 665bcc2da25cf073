#include "receipt/escpos_job.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik::receipt {
namespace {

TMonochrome Image(int width, int height) {
  TMonochrome image;
  image.Width = width;
  image.Height = height;
  image.Bits.resize(std::size_t(image.BytesPerRow() * height));
  for (std::size_t i = 0; i < image.Bits.size(); ++i) image.Bits[i] = std::uint8_t(i * 7 + 1);
  return image;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += char(value);
  return bytes;
}

TEST(EscPosJobTest, SmallImageIsOneBandThenCut) {
  const TMonochrome image = Image(10, 3);  // 2 bytes a row, 6 bytes in all
  const std::string job = TrabalhoEscPos(image, 1);
  const std::string expected = Bytes({0x1B, '@', 0x1D, 'v', '0', 0, 2, 0, 3, 0}) +
                               std::string(image.Bits.begin(), image.Bits.end()) +
                               Bytes({0x1D, 'V', 66, 0});
  EXPECT_EQ(job, expected);
}

// A tall image is cut into bands of kLinhasPorFaixa rows, sizes in little-endian
// pairs; copies repeat the bands and the cut after one initialisation; no copies at
// all still prints once.
TEST(EscPosJobTest, TallImageInBandsAndCopies) {
  const TMonochrome image = Image(640, 2 * kLinhasPorFaixa + 44);
  for (int copias : {0, 1, 3}) {
    SCOPED_TRACE(copias);
    const std::string job = TrabalhoEscPos(image, copias);
    const int printed = std::max(1, copias);
    std::size_t at = 2;
    ASSERT_EQ(job.substr(0, 2), Bytes({0x1B, '@'}));
    for (int copia = 0; copia < printed; ++copia) {
      std::size_t row = 0;
      for (int linhas : {kLinhasPorFaixa, kLinhasPorFaixa, 44}) {
        ASSERT_EQ(job.substr(at, 8), Bytes({0x1D, 'v', '0', 0, 80, 0, linhas, 0}));
        at += 8;
        const std::size_t size = std::size_t(linhas) * 80;
        EXPECT_EQ(job.compare(at, size, reinterpret_cast<const char*>(&image.Bits[row]), size), 0);
        at += size;
        row += size;
      }
      ASSERT_EQ(job.substr(at, 4), Bytes({0x1D, 'V', 66, 0}));
      at += 4;
    }
    EXPECT_EQ(at, job.size());
  }
}

TEST(EscPosJobTest, StatusAnswers) {
  EXPECT_EQ(ConsultaStatusEscPos(), Bytes({0x10, 0x04, 2, 0x10, 0x04, 4}));
  struct Case {
    std::string resposta;
    const char* erro;
  };
  const Case cases[] = {
      {"", ""},                   // no answer
      {Bytes({0x12, 0x12}), ""},  // ready
      {Bytes({0x12, 0x1E}), ""},  // paper near its end: still prints
      {Bytes({0x16, 0x12}), "tampa aberta"},
      {Bytes({0x32, 0x72}), "sem papel"},
      {Bytes({0x12, 0x72}), "sem papel"},  // roll sensor alone
      {Bytes({0x12}), ""},                 // one answer only
      {Bytes({0x52, 0x12}), "em erro"},
      {Bytes({0x16 | 0x80, 0x72 | 0x01}), ""},  // not status bytes
  };
  for (const Case& c : cases) EXPECT_EQ(ErroStatusEscPos(c.resposta), c.erro);
}

}  // namespace
}  // namespace tarvik::receipt
