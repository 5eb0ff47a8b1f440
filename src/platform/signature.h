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

#include "platform/hex.h"
#include "platform/secret.h"

namespace kalkulo {

using PublicKey = std::array<std::uint8_t, 32>;
using SignatureBytes = std::array<std::uint8_t, 64>;
inline constexpr const char* SignatureSuffix = ".sig";  // data.vk -> data.vk.sig

// Exactly 2 * N hexadecimal digits (either case); with colons, pairs may also
// be separated by ":" (as certificate fingerprints are usually written).
std::optional<PublicKey> parsePublicKey(std::string_view hex);
std::optional<std::array<std::uint8_t, 32>> parseFingerprint(std::string_view hex);

struct SigningKey {
  Secret privatePem;  // PKCS#8 PEM of the private key, unencrypted
  PublicKey publicKey{};
};

// A new key pair; nothing when the library fails.
std::optional<SigningKey> generateSigningKey();

// Why a private key cannot be used. A key protected by a passphrase is
// refused, never asked for: nothing here reads the terminal.
enum class PrivateKeyProblem {
  None,
  NotEd25519,  // not a PEM private key, or one of another kind
  Encrypted,   // protected by a passphrase
};
PrivateKeyProblem privateKeyProblem(const Secret& privatePem);

// The public key of a PEM private key; nothing when it cannot be used.
std::optional<PublicKey> publicKeyOf(const Secret& privatePem);

// The signature of bytes; nothing when the key cannot be used or the library
// fails.
std::optional<SignatureBytes> signBytes(const Secret& privatePem, std::span<const std::uint8_t> bytes);

// True when signature is the signature of bytes under key. A signature of
// another length never verifies.
bool verifySignature(const PublicKey& key, std::span<const std::uint8_t> bytes,
                     std::span<const std::uint8_t> signature);

}  // namespace kalkulo
