// Whether the FTP server's TLS is taken (see FtpTls in ftp.h), as plain data:
// no libcurl, no socket, no certificate object. The connection
// (platform/ftp.cpp) builds the trust from the settings and the file of known
// servers, asks the server for the TLS level it names, hands it what each
// handshake's certificate shows, remembers the server it learned, and asks it
// why a failed connection was refused.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ftp.h"
#include "platform/known_servers.h"

namespace kalkulo {

using CertificateSha256 = std::array<std::uint8_t, 32>;

// How much TLS the connection asks the server for.
enum class TlsAsk {
  None,  // plain FTP, no AUTH TLS
  Try,   // AUTH TLS; plain FTP when the server does not offer it
  All,   // AUTH TLS before USER and PASS, on every connection; none without it
};

// What the file of known servers says of the server.
struct RememberedServer {
  bool readable = true;              // false: the file cannot be read or trusted
  std::optional<KnownServer> entry;  // the server's line, when the file has one
};

// What one handshake's certificate shows.
struct TlsCertificate {
  // Its chain verifies against the system's authorities and it names the
  // host; only looked at without a pinned fingerprint (checksChain()).
  bool verifiesForHost = false;
  std::optional<CertificateSha256> sha256;  // of its DER
  std::optional<std::string> keyPin;        // "sha256//<base64>" of its public key
};

// How one certificate is taken.
struct TlsVerdict {
  TlsState state = TlsState::Refused;   // Verified, Fingerprint, KnownKey, FirstUse or Refused
  std::optional<KnownServer> remember{};  // trusted on this connection's first use: remembered as this
  bool operator==(const TlsVerdict&) const = default;
};

// What the TLS handshakes of one connection accept, and what they saw.
class TlsTrust {
 public:
  TlsTrust() = default;  // Try, nothing remembered; the trust of no setting yet

  // The trust of the settings; a pinned fingerprint is the only certificate
  // taken, and the file of known servers is then not asked (remembered is
  // not called). Nothing when the file is asked and cannot be read: the
  // connection is refused (TlsRefusal::KnownServers).
  static std::optional<TlsTrust> from(FtpTls setting, const std::optional<CertificateSha256>& fingerprint,
                                      const std::function<RememberedServer()>& remembered);

  // A server remembered or pinned is spoken to over TLS or not at all; one
  // never seen with TLS as the setting says.
  TlsAsk ask() const;
  // Whether the certificate's chain and name matter (they do not for a
  // pinned fingerprint).
  bool checksChain() const { return !fingerprint_; }

  // How the certificate would be taken now; changes nothing.
  TlsVerdict judge(const TlsCertificate& certificate) const;
  // Takes the certificate of a handshake as judge() says: true when it is
  // accepted. Learns the server on first use, and records the peer (the
  // first handshake since forgetPeer() or a refused one).
  bool take(const TlsCertificate& certificate);

  // Before each request: whether its handshakes refused a key is its own.
  void beginRequest() { keyRefused_ = false; }
  // Why a request that failed for TLS was refused; tlsNotOffered: the
  // server answered AUTH TLS with a refusal.
  TlsRefusal refusal(bool tlsNotOffered) const;

  // The server learned by this connection and not yet in the file.
  std::optional<KnownServer> toRemember() const;
  // The file now holds it.
  void remembered() { learned_ = false; }

  const TlsPeer& peer() const { return peer_; }
  // A new connection: its first handshake is the peer.
  void forgetPeer() { peer_ = {}; }

 private:
  FtpTls setting_ = FtpTls::Try;
  std::optional<CertificateSha256> fingerprint_;  // only this certificate
  std::optional<KnownServer> known_;              // remembered, or learned by this connection
  bool learn_ = false;                            // trust on first use: accept and remember what the server shows
  bool learned_ = false;                          // known_ was learned and is not yet in the file
  bool keyRefused_ = false;                       // the request's handshake showed other than the known server
  TlsPeer peer_;
};

}  // namespace kalkulo
