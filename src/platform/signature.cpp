/*
 * Makes Ed25519 keys, signs and verifies with OpenSSL, and reads the hexadecimal forms of public
 * keys and fingerprints. No key object is kept between calls: each operation builds its own from
 * PEM text or raw bytes and frees it through a unique_ptr on every way out. Whatever needs an
 * existing private key goes through readPrivateKey, which alone decides which keys are accepted.
 * Failures come back as an empty optional, false or a PrivateKeyProblem, not as exceptions.
 */
#include "platform/signature.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>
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

// N counts bytes, so 32 asks for 64 digits. An array filled only in part by a refused text is not
// handed out.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> parseHexArray(std::string_view hex, char separator) {
  std::array<std::uint8_t, N> out{};
  if (!parseHex(hex, out, separator)) return std::nullopt;
  return out;
}

// The passphrase callback: a key that asks for one is refused (without it,
// the library would prompt on the terminal). Notes that it was asked.
int refusePassphrase(char* /*buffer*/, int /*size*/, int /*writing*/, void* asked) {
  *static_cast<bool*>(asked) = true;
  // A negative length tells the library that there is no passphrase, so the reading fails.
  return -1;
}

Pkey readPrivateKey(const Secret& pem, PrivateKeyProblem* problem = nullptr) {
  const std::string_view text = pem.view();
  bool asked = false;
  Pkey key;
  // The length is passed as an int, and a negative one would make the library look for a
  // terminating zero instead. A longer text is not read and ends as NotEd25519.
  if (text.size() <= static_cast<std::size_t>(INT_MAX)) {
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (bio) key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, refusePassphrase, &asked));
  }
  // Errors stay in a queue of the thread, where a later OpenSSL user could take them for its own.
  ERR_clear_error();
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
    // An encrypted key of another kind also counts as Encrypted, since asked is tested first.
    if (problem != nullptr) *problem = asked ? PrivateKeyProblem::Encrypted : PrivateKeyProblem::NotEd25519;
    return nullptr;
  }
  if (problem != nullptr) *problem = PrivateKeyProblem::None;
  return key;
}

std::optional<PublicKey> rawPublicKey(EVP_PKEY* key) {
  PublicKey out{};
  // Holds the room available on the way in and the bytes written on the way out.
  std::size_t length = out.size();
  if (EVP_PKEY_get_raw_public_key(key, out.data(), &length) != 1 || length != out.size()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<PublicKey> parsePublicKey(std::string_view hex) { return parseHexArray<32>(hex, '\0'); }

std::optional<std::array<std::uint8_t, 32>> parseFingerprint(std::string_view hex) {
  return parseHexArray<32>(hex, ':');
}

std::optional<SigningKey> generateSigningKey() {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) return std::nullopt;
  // The PEM text is made in the library's secure memory, wiped when freed.
  Bio bio(BIO_new(BIO_s_secmem()));
  // No cipher and no passphrase are given, so the PEM is unencrypted, as readPrivateKey requires.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return std::nullopt;
  }
  char* data = nullptr;
  // The data still belongs to bio and has no terminating zero, so the length must be used, and
  // while bio lives.
  const long length = BIO_get_mem_data(bio.get(), &data);
  if (length <= 0 || data == nullptr) return std::nullopt;
  const std::optional<PublicKey> publicKey = rawPublicKey(key.get());
  if (!publicKey) return std::nullopt;
  SigningKey out;
  out.privatePem = Secret(std::string_view(data, static_cast<std::size_t>(length)));
  out.publicKey = *publicKey;
  return out;
}

PrivateKeyProblem privateKeyProblem(const Secret& privatePem) {
  PrivateKeyProblem problem = PrivateKeyProblem::None;
  (void)readPrivateKey(privatePem, &problem);
  return problem;
}

std::optional<PublicKey> publicKeyOf(const Secret& privatePem) {
  const Pkey key = readPrivateKey(privatePem);
  if (!key) return std::nullopt;
  return rawPublicKey(key.get());
}

std::optional<SignatureBytes> signBytes(const Secret& privatePem, std::span<const std::uint8_t> bytes) {
  const Pkey key = readPrivateKey(privatePem);
  if (!key) return std::nullopt;
  MdCtx ctx(EVP_MD_CTX_new());
  SignatureBytes signature{};
  std::size_t length = signature.size();
  // Ed25519 hashes as part of its own scheme, so no digest is named, and the whole message goes in
  // with a single call.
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
  // Only 1 means a match; 0 and negative results are failures, so the value must not be used as a
  // plain truth value. The order of the tests keeps a null key or context out of the calls.
  return pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), bytes.data(), bytes.size()) == 1;
}

}  // namespace kalkulo
