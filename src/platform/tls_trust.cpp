/*
 * Decides whether a server's TLS certificate is accepted, by a pinned fingerprint, else by its own
 * verification or a remembered key. from gathers these, and ask tells how firmly to demand TLS.
 * take then runs judge on each handshake's certificate and records the outcome, which refusal and
 * toRemember report afterwards.
 */
#include "platform/tls_trust.h"

#include <openssl/crypto.h>

#include <utility>

namespace kalkulo {

namespace {

// The certificate's SHA-256 against the pinned one, in constant time.
bool matchesFingerprint(const std::optional<CertificateSha256>& digest, const CertificateSha256& expected) {
  return digest && CRYPTO_memcmp(digest->data(), expected.data(), expected.size()) == 0;
}

}  // namespace

std::optional<TlsTrust> TlsTrust::from(FtpTls setting, const std::optional<CertificateSha256>& fingerprint,
                                       const std::function<RememberedServer()>& remembered) {
  TlsTrust trust;
  trust.setting_ = setting;
  trust.fingerprint_ = fingerprint;
  if (!fingerprint) {
    RememberedServer server = remembered();
    // Going on without a readable entry would make a known server look new, and Try would then
    // learn whatever key it shows.
    if (!server.readable) return std::nullopt;
    trust.known_ = std::move(server.entry);
    trust.learn_ = !trust.known_ && setting == FtpTls::Try;
  }
  return trust;
}

TlsAsk TlsTrust::ask() const {
  // A pin or a remembered server outranks the setting, even Off.
  if (fingerprint_ || known_) return TlsAsk::All;
  switch (setting_) {
    case FtpTls::Off:
      return TlsAsk::None;
    case FtpTls::Try:
      return TlsAsk::Try;
    case FtpTls::Required:
      break;
  }
  return TlsAsk::All;
}

TlsVerdict TlsTrust::judge(const TlsCertificate& certificate) const {
  if (fingerprint_) {
    return {matchesFingerprint(certificate.sha256, *fingerprint_) ? TlsState::Fingerprint : TlsState::Refused};
  }
  // On first use the server is remembered as it was taken.
  if (certificate.verifiesForHost) {
    return {TlsState::Verified, learn_ ? std::optional(KnownServer{true, {}}) : std::nullopt};
  }
  if (!certificate.keyPin) return {};
  // A server remembered as verified never passes by key alone; its certificate has to verify
  // again.
  if (known_ && !known_->verified && known_->key == *certificate.keyPin) return {TlsState::KnownKey};
  if (learn_) return {TlsState::FirstUse, KnownServer{false, *certificate.keyPin}};
  return {};
}

bool TlsTrust::take(const TlsCertificate& certificate) {
  // The data connections' handshakes show the same server; the first one
  // since the connection was made is what the peer was taken as.
  const bool first = peer_.state == TlsState::Plain || peer_.state == TlsState::Refused;
  // Stored as Refused before judging, so a refused certificate still leaves its digest and key pin
  // in peer_; acceptance replaces the state below.
  if (first) peer_ = TlsPeer{TlsState::Refused, certificate.sha256, certificate.keyPin.value_or("")};
  TlsVerdict verdict = judge(certificate);
  if (verdict.state == TlsState::Refused) {
    keyRefused_ = known_.has_value();
    return false;
  }
  // Learning ends with the first accepted certificate: after key A is taken as FirstUse, a later
  // handshake with A gives KnownKey, and an unverified one with key B is refused.
  if (verdict.remember) {
    known_ = std::move(verdict.remember);
    learn_ = false;
    learned_ = true;
  }
  if (first) peer_.state = verdict.state;
  return true;
}

TlsRefusal TlsTrust::refusal(bool tlsNotOffered) const {
  if (tlsNotOffered && known_) return TlsRefusal::NoLongerOffered;
  return keyRefused_ ? TlsRefusal::KeyChanged : TlsRefusal::Failed;
}

std::optional<KnownServer> TlsTrust::toRemember() const {
  return learned_ ? known_ : std::nullopt;
}

}  // namespace kalkulo
