#include "platform/signature.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace kalkulo {

namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// OpenSSL's reader; with colons, ":" may stand between the pairs.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> parseHex(std::string_view hex, bool colons) {
  if (hex.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(hex);
  std::array<std::uint8_t, N> out{};
  std::size_t length = 0;
  if (OPENSSL_hexstr2buf_ex(out.data(), out.size(), &length, text.c_str(), colons ? ':' : '\0') != 1 ||
      length != N) {
    ERR_clear_error();
    return std::nullopt;
  }
  return out;
}

Pkey readPrivateKey(std::string_view pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

std::optional<PublicKey> rawPublicKey(EVP_PKEY* key) {
  PublicKey out{};
  std::size_t length = out.size();
  if (EVP_PKEY_get_raw_public_key(key, out.data(), &length) != 1 || length != out.size()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<PublicKey> parsePublicKey(std::string_view hex) { return parseHex<32>(hex, false); }

std::optional<std::array<std::uint8_t, 32>> parseFingerprint(std::string_view hex) { return parseHex<32>(hex, true); }

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += Digits[b >> 4];
    out += Digits[b & 0x0F];
  }
  return out;
}

std::optional<SigningKey> generateSigningKey() {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) return std::nullopt;
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return std::nullopt;
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  if (length <= 0 || data == nullptr) return std::nullopt;
  const std::optional<PublicKey> publicKey = rawPublicKey(key.get());
  if (!publicKey) return std::nullopt;
  SigningKey out;
  out.privatePem.assign(data, static_cast<std::size_t>(length));
  out.publicKey = *publicKey;
  return out;
}

std::optional<PublicKey> publicKeyOf(std::string_view privatePem) {
  const Pkey key = readPrivateKey(privatePem);
  if (!key) return std::nullopt;
  return rawPublicKey(key.get());
}

std::optional<SignatureBytes> signBytes(std::string_view privatePem, std::span<const std::uint8_t> bytes) {
  const Pkey key = readPrivateKey(privatePem);
  if (!key) return std::nullopt;
  MdCtx ctx(EVP_MD_CTX_new());
  SignatureBytes signature{};
  std::size_t length = signature.size();
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &length, bytes.data(), bytes.size()) != 1 ||
      length != signature.size()) {
    return std::nullopt;
  }
  return signature;
}

bool verifySignature(const PublicKey& key, std::span<const std::uint8_t> bytes,
                     std::span<const std::uint8_t> signature) {
  if (signature.size() != SignatureBytes{}.size()) return false;
  const Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  MdCtx ctx(EVP_MD_CTX_new());
  return pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), bytes.data(), bytes.size()) == 1;
}

}  // namespace kalkulo
