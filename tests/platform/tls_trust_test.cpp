// The TLS trust decision without a server: what the settings, the file of
// known servers and the server's handshake make of a connection.
#include "platform/tls_trust.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kalkulo {
namespace {

const CertificateSha256 ShaA = [] {
  CertificateSha256 sha{};
  sha.fill(0xa1);
  return sha;
}();
const CertificateSha256 ShaB = [] {
  CertificateSha256 sha = ShaA;
  sha[31] ^= 1;
  return sha;
}();
const std::string KeyA = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
const std::string KeyB = "sha256//BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB=";

enum class Pin { None, Same, Other };
enum class File { Nothing, Verified, SameKey, OtherKey, Unreadable };
// The certificate the server shows (always ShaA and KeyA, where it has them).
enum class Shown { Verifying, SelfSigned, NoKey };

RememberedServer remembered(File file) {
  switch (file) {
    case File::Nothing:
      return {};
    case File::Verified:
      return {true, KnownServer{true, {}}};
    case File::SameKey:
      return {true, KnownServer{false, KeyA}};
    case File::OtherKey:
      return {true, KnownServer{false, KeyB}};
    case File::Unreadable:
      break;
  }
  return {false, std::nullopt};
}

std::optional<CertificateSha256> pinned(Pin pin) {
  if (pin == Pin::None) return std::nullopt;
  return pin == Pin::Same ? ShaA : ShaB;
}

TlsCertificate certificate(Shown shown, bool chainChecked) {
  if (shown == Shown::NoKey) return {};
  return {chainChecked && shown == Shown::Verifying, ShaA, KeyA};
}

// What one connection came to.
struct Outcome {
  std::optional<TlsAsk> ask;  // nothing when no connection was tried
  TlsState state = TlsState::Plain;
  std::optional<KnownServer> remember{};
  TlsRefusal refusal{TlsRefusal::None};
};

// One connection as FtpConnection makes it: the trust from the settings and
// the file; the server asked for TLS at the level the trust names, and
// showing the certificate when it offers TLS. A server that does not offer
// it under "try" is spoken to in the clear; under "all" the connection fails.
Outcome connect(FtpTls setting, Pin pin, File file, bool offered, Shown shown) {
  Outcome out;
  std::optional<TlsTrust> trust = TlsTrust::from(setting, pinned(pin), [file] { return remembered(file); });
  if (!trust) {
    out.refusal = TlsRefusal::KnownServers;
    return out;
  }
  out.ask = trust->ask();
  trust->beginRequest();
  if (out.ask == TlsAsk::None || (!offered && out.ask == TlsAsk::Try)) return out;
  if (!offered) {
    out.refusal = trust->refusal(true);
    return out;
  }
  if (!trust->take(certificate(shown, trust->checksChain()))) out.refusal = trust->refusal(false);
  out.state = trust->peer().state;
  out.remember = trust->toRemember();
  return out;
}

struct Row {
  const char* label;
  FtpTls setting;
  Pin pin;
  File file;
  bool offered;
  Shown shown;
  Outcome expected;
};

TEST(TlsTrustDecision, TakesRemembersOrRefusesTheServer) {
  using enum TlsState;
  constexpr FtpTls Off = FtpTls::Off, Try = FtpTls::Try, Required = FtpTls::Required;
  constexpr TlsAsk None = TlsAsk::None, AskTry = TlsAsk::Try, All = TlsAsk::All;
  const KnownServer verified{true, {}};
  const KnownServer keyA{false, KeyA};
  const Row rows[] = {
      // A pinned fingerprint: that certificate and no other, over TLS or not at all.
      {"pinned, the same certificate", Required, Pin::Same, File::Nothing, true, Shown::SelfSigned, {All, Fingerprint}},
      {"pinned under try", Try, Pin::Same, File::Nothing, true, Shown::SelfSigned, {All, Fingerprint}},
      {"pinned under off", Off, Pin::Same, File::Nothing, true, Shown::SelfSigned, {All, Fingerprint}},
      {"pinned, another certificate", Try, Pin::Other, File::Nothing, true, Shown::SelfSigned,
       {All, Refused, {}, TlsRefusal::Failed}},
      {"pinned, another certificate that verifies", Try, Pin::Other, File::Nothing, true, Shown::Verifying,
       {All, Refused, {}, TlsRefusal::Failed}},
      {"pinned, a certificate without a digest", Try, Pin::Same, File::Nothing, true, Shown::NoKey,
       {All, Refused, {}, TlsRefusal::Failed}},
      {"pinned: the file of known servers is not read", Try, Pin::Same, File::Unreadable, true, Shown::SelfSigned,
       {All, Fingerprint}},
      {"pinned, TLS not offered", Try, Pin::Same, File::Nothing, false, Shown::SelfSigned,
       {All, Plain, {}, TlsRefusal::Failed}},
      // A certificate that verifies for the host.
      {"verifies, first time under try: remembered", Try, Pin::None, File::Nothing, true, Shown::Verifying,
       {AskTry, Verified, verified}},
      {"verifies, first time under required: not remembered", Required, Pin::None, File::Nothing, true,
       Shown::Verifying, {All, Verified}},
      {"verifies, remembered as verified", Try, Pin::None, File::Verified, true, Shown::Verifying, {All, Verified}},
      {"verifies, another key remembered", Required, Pin::None, File::OtherKey, true, Shown::Verifying,
       {All, Verified}},
      // One that does not verify: the remembered key, or trust on first use.
      {"self-signed, the remembered key", Required, Pin::None, File::SameKey, true, Shown::SelfSigned,
       {All, KnownKey}},
      {"self-signed, the remembered key under off", Off, Pin::None, File::SameKey, true, Shown::SelfSigned,
       {All, KnownKey}},
      {"self-signed, another key remembered", Try, Pin::None, File::OtherKey, true, Shown::SelfSigned,
       {All, Refused, {}, TlsRefusal::KeyChanged}},
      {"self-signed, remembered as verified", Try, Pin::None, File::Verified, true, Shown::SelfSigned,
       {All, Refused, {}, TlsRefusal::KeyChanged}},
      {"no key, a key remembered", Try, Pin::None, File::SameKey, true, Shown::NoKey,
       {All, Refused, {}, TlsRefusal::KeyChanged}},
      {"self-signed, first use under try: taken and remembered", Try, Pin::None, File::Nothing, true,
       Shown::SelfSigned, {AskTry, FirstUse, keyA}},
      {"self-signed, nothing remembered, required", Required, Pin::None, File::Nothing, true, Shown::SelfSigned,
       {All, Refused, {}, TlsRefusal::Failed}},
      {"no key, first use under try", Try, Pin::None, File::Nothing, true, Shown::NoKey,
       {AskTry, Refused, {}, TlsRefusal::Failed}},
      {"self-signed, nothing remembered, off: plain FTP", Off, Pin::None, File::Nothing, true, Shown::SelfSigned,
       {None, Plain}},
      // TLS not offered.
      {"a remembered key, TLS no longer offered", Try, Pin::None, File::SameKey, false, Shown::SelfSigned,
       {All, Plain, {}, TlsRefusal::NoLongerOffered}},
      {"remembered as verified, TLS no longer offered under off", Off, Pin::None, File::Verified, false,
       Shown::Verifying, {All, Plain, {}, TlsRefusal::NoLongerOffered}},
      {"never seen with TLS, not offered, try: plain FTP", Try, Pin::None, File::Nothing, false, Shown::SelfSigned,
       {AskTry, Plain}},
      {"never seen with TLS, not offered, required", Required, Pin::None, File::Nothing, false, Shown::SelfSigned,
       {All, Plain, {}, TlsRefusal::Failed}},
      // The file of known servers cannot be read: no connection at all.
      {"file unreadable, try", Try, Pin::None, File::Unreadable, true, Shown::Verifying,
       {std::nullopt, Plain, {}, TlsRefusal::KnownServers}},
      {"file unreadable, off", Off, Pin::None, File::Unreadable, true, Shown::Verifying,
       {std::nullopt, Plain, {}, TlsRefusal::KnownServers}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Outcome out = connect(row.setting, row.pin, row.file, row.offered, row.shown);
    EXPECT_EQ(out.ask, row.expected.ask);
    EXPECT_EQ(out.state, row.expected.state);
    EXPECT_EQ(out.remember, row.expected.remember);
    EXPECT_EQ(out.refusal, row.expected.refusal);
  }
}

// The data connections' handshakes show the server again: the learned key
// holds them, the peer stays what the first handshake showed, and once the
// file holds the server nothing more is to be remembered.
TEST(TlsTrustDecision, TheFirstHandshakeIsThePeerAndTheLearnedKeyHoldsTheRest) {
  std::optional<TlsTrust> trust = TlsTrust::from(FtpTls::Try, std::nullopt, [] { return RememberedServer{}; });
  ASSERT_TRUE(trust);
  trust->beginRequest();
  ASSERT_TRUE(trust->take({false, ShaA, KeyA}));
  EXPECT_EQ(trust->ask(), TlsAsk::All) << "a server that spoke TLS must go on speaking it";
  ASSERT_TRUE(trust->toRemember());
  trust->remembered();
  EXPECT_FALSE(trust->toRemember());

  trust->beginRequest();
  EXPECT_TRUE(trust->take({false, ShaA, KeyA}));
  EXPECT_FALSE(trust->take({false, ShaB, KeyB}));
  EXPECT_EQ(trust->refusal(false), TlsRefusal::KeyChanged);
  EXPECT_EQ(trust->peer().state, TlsState::FirstUse);
  EXPECT_EQ(trust->peer().certificateSha256, ShaA);
  EXPECT_EQ(trust->peer().keyPin, KeyA);

  trust->beginRequest();
  EXPECT_EQ(trust->refusal(false), TlsRefusal::Failed) << "a refused key is the refusal of its own request";
  EXPECT_EQ(trust->refusal(true), TlsRefusal::NoLongerOffered);

  // A new connection: its handshake is the peer, also when it is refused.
  trust->forgetPeer();
  EXPECT_FALSE(trust->take({false, ShaB, KeyB}));
  EXPECT_EQ(trust->peer().state, TlsState::Refused);
  EXPECT_EQ(trust->peer().certificateSha256, ShaB);
  EXPECT_EQ(trust->peer().keyPin, KeyB);
}

}  // namespace
}  // namespace kalkulo
