// The price-list cipher: AES-128 CBC with ciphertext stealing (CS2).
#include "platform/crypto.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <random>
#include <string>
#include <vector>

namespace kalkulo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fromHex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

Bytes fromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes out(n);
  for (auto& b : out) {
    b = static_cast<std::uint8_t>(gen());
  }
  return out;
}

CipherKey randomKey(std::uint32_t seed) {
  const Bytes b = randomBytes(32, seed);
  CipherKey key;
  std::copy(b.begin(), b.begin() + 16, key.key.begin());
  std::copy(b.begin() + 16, b.end(), key.iv.begin());
  return key;
}

// An independent reference: OpenSSL's own CBC-CTS in mode CS2 (16 bytes and up).
Bytes referenceCs2(bool encrypt, const Bytes& in, const CipherKey& key) {
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC-CTS", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  char mode[] = "CS2";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_CIPHER_PARAM_CTS_MODE, mode, 0),
                               OSSL_PARAM_construct_end()};
  Bytes out(in.size() + 16);
  int len = 0;
  int tail = 0;
  const bool ok = cipher && ctx && EVP_CipherInit_ex2(ctx, cipher, key.key.data(), key.iv.data(), encrypt ? 1 : 0, params) == 1 &&
                  EVP_CipherUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size())) == 1 &&
                  EVP_CipherFinal_ex(ctx, out.data() + len, &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  EXPECT_TRUE(ok) << "reference cipher unavailable";
  out.resize(static_cast<std::size_t>(len + tail));
  return out;
}

// The published vectors of ciphertext stealing with AES-128: key "chicken
// teriyaki", IV zero. Their lengths are not multiples of 16, where every
// variant of stealing gives the same bytes.
const CipherKey& teriyaki() {
  static const CipherKey key = [] {
    CipherKey k;
    const std::string_view text = "chicken teriyaki";
    std::copy(text.begin(), text.end(), k.key.begin());
    return k;
  }();
  return key;
}
constexpr std::string_view TeriyakiText = "I would like the General Gau's Chicken, please, and wonton soup.";

struct Vector {
  std::size_t length;
  const char* cipherHex;
};

const Vector Rfc3962Vectors[] = {
    {17, "c6353568f2bf8cb4d8a580362da7ff7f97"},
    {31, "fc00783e0efdb2c1d445d4c8eff7ed2297687268d6ecccc0c07b25e25ecfe5"},
    {47, "97687268d6ecccc0c07b25e25ecfe584b3fffd940c16a18c1b5549d2f838029e39312523a78662d5be7fcbcc98ebf5"},
};

TEST(Cipher, PublishedStealingVectorsDecodeAndEncode) {
  for (const Vector& v : Rfc3962Vectors) {
    SCOPED_TRACE(v.length);
    const Bytes plain = fromText(TeriyakiText.substr(0, v.length));
    const Bytes cipher = fromHex(v.cipherHex);
    ASSERT_EQ(cipher.size(), v.length);
    EXPECT_EQ(decryptCts(cipher, teriyaki()), plain);
    EXPECT_EQ(encryptCts(plain, teriyaki()), cipher);
  }
}

TEST(Cipher, WholeBlocksArePlainCbcWithoutSwap) {
  // 32 bytes: the two CBC blocks in their own order (a swapping variant would
  // store them the other way round).
  const Bytes plain = fromText(TeriyakiText.substr(0, 32));
  const Bytes cipher = fromHex("97687268d6ecccc0c07b25e25ecfe58439312523a78662d5be7fcbcc98ebf5a8");
  EXPECT_EQ(decryptCts(cipher, teriyaki()), plain);
  EXPECT_EQ(encryptCts(plain, teriyaki()), cipher);
}

TEST(Cipher, DecodeByLength) {
  const CipherKey key = randomKey(7);
  const std::size_t lengths[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                 13, 14, 15, 16, 17, 31, 32, 47, 48, (1u << 20) + 5};
  for (const std::size_t n : lengths) {
    SCOPED_TRACE(n);
    const Bytes cipher = randomBytes(n, static_cast<std::uint32_t>(n) + 100);
    const Bytes plain = decryptCts(cipher, key);
    ASSERT_EQ(plain.size(), n);
    if (n < 16) {
      EXPECT_EQ(plain, Bytes(n, 0)) << "a file shorter than one block decodes to zeros";
    } else {
      EXPECT_EQ(plain, referenceCs2(false, cipher, key));
    }
  }
}

TEST(Cipher, RoundTripForEveryLengthFrom16To80) {
  const CipherKey key = randomKey(11);
  for (std::size_t n = 16; n <= 80; ++n) {
    SCOPED_TRACE(n);
    const Bytes plain = randomBytes(n, static_cast<std::uint32_t>(n));
    const Bytes cipher = encryptCts(plain, key);
    EXPECT_EQ(cipher, referenceCs2(true, plain, key));
    EXPECT_EQ(decryptCts(cipher, key), plain);
  }
}

// Decoded in pieces, a text gives the reference's bytes wherever the pieces
// are cut; pieces that break the rules fail and give zeros, and so does every
// piece after them.
TEST(Cipher, PiecesDecodeAsTheWhole) {
  const CipherKey key = randomKey(13);
  const struct {
    std::size_t size;
    std::vector<std::size_t> pieces;  // before the last, which takes the rest
    bool decodes;
  } cases[] = {
      {5, {}, true},              // shorter than a block: zeros, as the whole
      {40, {}, true},             // the last piece alone
      {48, {0, 16}, true},        // an empty piece changes nothing
      {100, {16, 48}, true},      // the last piece holds 36 bytes
      {96, {64}, true},           // whole blocks to the end
      {4133, {4096}, true},
      {100, {20}, false},         // not a whole number of blocks
      {100, {64, 16}, false},     // the last piece holds 20 bytes, not two blocks
      {100, {80}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, pieces " << testing::PrintToString(c.pieces));
    const Bytes cipher = randomBytes(c.size, static_cast<std::uint32_t>(c.size));
    CtsDecipher decipher(key);
    Bytes plain(c.size, 0xAA);
    std::size_t at = 0;
    bool ok = true;
    for (const std::size_t piece : c.pieces) {
      ok = decipher.piece(std::span(cipher).subspan(at, piece), std::span(plain).subspan(at, piece)) && ok;
      at += piece;
    }
    ok = decipher.last(std::span(cipher).subspan(at), std::span(plain).subspan(at)) && ok;
    EXPECT_EQ(ok, c.decodes);
    if (c.decodes) {
      EXPECT_EQ(plain, decryptCts(cipher, key));
    } else {
      // The failing piece and every one after it are zeros.
      EXPECT_EQ(Bytes(plain.end() - 16, plain.end()), Bytes(16, 0));
    }
  }
}

TEST(Cipher, TextsShorterThanOneBlockCannotBeEnciphered) {
  for (std::size_t n = 0; n < 16; ++n) {
    EXPECT_TRUE(encryptCts(randomBytes(n, 1), teriyaki()).empty()) << n;
  }
}

TEST(Cipher, ParseHexBlock) {
  const auto lower = parseHexBlock("000102030405060708090a0b0c0d0e0f");
  ASSERT_TRUE(lower);
  EXPECT_EQ((*lower)[10], 0x0a);
  EXPECT_EQ((*lower)[15], 0x0f);
  const auto upper = parseHexBlock("FFEEDDCCBBAA99887766554433221100");
  ASSERT_TRUE(upper);
  EXPECT_EQ((*upper)[0], 0xFF);
  const char* bad[] = {"",
                       "000102030405060708090a0b0c0d0e0",     // 31 digits
                       "000102030405060708090a0b0c0d0e0f0",   // 33 digits
                       "0x0102030405060708090a0b0c0d0e0f",    // prefix
                       "000102030405060708090a0b0c0d0e0g",    // not a digit
                       " 00102030405060708090a0b0c0d0e0f",    // blank
                       "00010203-0405060708090a0b0c0d0e0f"};  // separator
  for (const char* text : bad) {
    EXPECT_FALSE(parseHexBlock(text)) << text;
  }
}

}  // namespace
}  // namespace kalkulo
