// Ed25519 signatures of the published price list (OpenSSL), and the
// hexadecimal forms of keys and fingerprints used in the settings and by the
// tool.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kalkulo {

using PublicKey = std::array<std::uint8_t, 32>;
using SignatureBytes = std::array<std::uint8_t, 64>;
inline constexpr const char* SignatureSuffix = ".sig";  // data.vk -> data.vk.sig

// Exactly 2 * N hexadecimal digits (either case); with colons, pairs may also
// be separated by ":" (as certificate fingerprints are usually written).
std::optional<PublicKey> parsePublicKey(std::string_view hex);
std::optional<std::array<std::uint8_t, 32>> parseFingerprint(std::string_view hex);

// Lower-case hexadecimal digits, no separators.
std::string toHex(std::span<const std::uint8_t> bytes);

struct SigningKey {
  std::string privatePem;  // PKCS#8 PEM of the private key
  PublicKey publicKey{};
};

// A new key pair; nothing when the library fails.
std::optional<SigningKey> generateSigningKey();

// The public key of a PEM private key; nothing when pem is not an Ed25519
// private key.
std::optional<PublicKey> publicKeyOf(std::string_view privatePem);

// The signature of bytes; nothing when pem is not an Ed25519 private key.
std::optional<SignatureBytes> signBytes(std::string_view privatePem, std::span<const std::uint8_t> bytes);

// True when signature is the signature of bytes under key. A signature of
// another length never verifies.
bool verifySignature(const PublicKey& key, std::span<const std::uint8_t> bytes,
                     std::span<const std::uint8_t> signature);

}  // namespace kalkulo
