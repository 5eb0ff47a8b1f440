#include "platform/ftp.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/ftp_socket.h"
#include "platform/known_servers.h"
#include "platform/system.h"
#include "platform/tls_trust.h"

namespace kalkulo {

namespace {

bool initCurlOnce() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// Sets options one after the other; the first that libcurl refuses stops the
// rest, and the handle is then not used.
class Options {
 public:
  explicit Options(CURL* curl) : curl_(curl) {}
  template <typename Value>
  Options& set(CURLoption option, Value value) {
    if (result_ == CURLE_OK) result_ = curl_easy_setopt(curl_, option, value);
    return *this;
  }
  // An option that only makes a transfer better: a libcurl older than the
  // option leaves it out and the transfer goes on without it.
  template <typename Value>
  Options& setIfKnown(CURLoption option, Value value) {
    if (result_ == CURLE_OK) {
      const CURLcode code = curl_easy_setopt(curl_, option, value);
      if (code != CURLE_UNKNOWN_OPTION) result_ = code;
    }
    return *this;
  }
  bool ok() const { return result_ == CURLE_OK; }
  CURLcode result() const { return result_; }

 private:
  CURL* curl_;
  CURLcode result_ = CURLE_OK;
};

// The receiver of one transfer: hands the bytes on, watches the byte limit,
// and remembers why it stopped the transfer, if it did.
struct Receiver {
  const std::function<bool(std::string_view)>* sink = nullptr;
  std::uint64_t maxBytes = UINT64_MAX;
  std::uint64_t received = 0;
  bool tooLarge = false;
  bool refused = false;
  std::atomic<std::uint64_t>* progress = nullptr;
};

// The callbacks below are called by libcurl, which is C: nothing may be
// thrown through it. Each one turns a failure into an aborted transfer.

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* receiver = static_cast<Receiver*>(user);
  const std::size_t n = size * count;
  if (n == 0) return 0;
  if (n > receiver->maxBytes - receiver->received) {
    receiver->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  receiver->received += n;
  receiver->progress->store(receiver->received);
  bool taken = false;
  try {
    taken = (*receiver->sink)(std::string_view(data, n));
  } catch (...) {
    taken = false;
  }
  if (!taken) {
    receiver->refused = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

// The sender of one upload: hands libcurl the bytes as it asks for them.
struct Sender {
  std::string_view bytes;
  std::size_t sent = 0;
  const std::function<void(std::uint64_t)>* progress = nullptr;
};

std::size_t send(char* buffer, std::size_t size, std::size_t count, void* user) noexcept {
  auto* sender = static_cast<Sender*>(user);
  const std::size_t n = std::min(size * count, sender->bytes.size() - sender->sent);
  std::memcpy(buffer, sender->bytes.data() + sender->sent, n);
  sender->sent += n;
  if (sender->progress != nullptr && *sender->progress) {
    try {
      (*sender->progress)(sender->sent);
    } catch (...) {
      return CURL_READFUNC_ABORT;
    }
  }
  return n;
}

FtpError errorOf(CURLcode code, const Receiver* receiver, bool cancelled) {
  if (code != CURLE_OK && cancelled) return FtpError::Cancelled;
  if (receiver != nullptr && code != CURLE_OK) {
    if (receiver->tooLarge) return FtpError::TooLarge;
    if (receiver->refused) return FtpError::LocalWrite;
  }
  switch (code) {
    case CURLE_OK:
      return FtpError::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return FtpError::Connect;
    case CURLE_LOGIN_DENIED:
      return FtpError::Login;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return FtpError::Tls;
    case CURLE_OPERATION_TIMEDOUT:
      return FtpError::Timeout;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
      return FtpError::Refused;
    default:
      return FtpError::Transfer;
  }
}

// The cause behind libcurl's code; osErrno is the system's error of the
// failed connect (CURLINFO_OS_ERRNO).
FtpCause causeOf(CURLcode code, long osErrno) {
  switch (code) {
    case CURLE_OK:
    case CURLE_ABORTED_BY_CALLBACK:
      return FtpCause::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FtpCause::HostNotFound;
    case CURLE_COULDNT_CONNECT:
      return osErrno == ECONNREFUSED ? FtpCause::ConnectionRefused : FtpCause::NotReached;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_GOT_NOTHING:
      return FtpCause::OddReply;
    case CURLE_UNKNOWN_OPTION:
    case CURLE_NOT_BUILT_IN:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_FAILED_INIT:
      return FtpCause::OptionRefused;
    case CURLE_OUT_OF_MEMORY:
      return FtpCause::OutOfMemory;
    default:
      return FtpCause::Other;
  }
}

// What the server's replies told of the running request.
struct Replies {
  std::string last;  // the last reply line, bounded
  // The size a preliminary reply ("150 ... (1234 bytes)") announced for the
  // data that follows.
  std::optional<std::uint64_t> announced;
};

// "(1234 bytes)" in a 150 reply, as servers announce a transfer's size.
std::optional<std::uint64_t> announcedSize(std::string_view line) {
  if (line.substr(0, 4) != "150 ") return std::nullopt;
  const std::size_t end = line.rfind(" bytes)");
  if (end == std::string_view::npos) return std::nullopt;
  const std::size_t open = line.rfind('(', end);
  if (open == std::string_view::npos || open + 1 == end) return std::nullopt;
  std::uint64_t size = 0;
  const char* first = line.data() + open + 1;
  const char* last = line.data() + end;
  const auto [stop, result] = std::from_chars(first, last, size);
  if (result != std::errc() || stop != last) return std::nullopt;
  return size;
}

// Keeps the server's last reply line (libcurl hands an FTP server's replies
// to the header callback), bounded, and a size announced for the data.
std::size_t keepReply(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  constexpr std::size_t MaxReply = 300;
  auto* replies = static_cast<Replies*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (!line.empty()) {
    try {
      replies->last.assign(line.substr(0, MaxReply));
    } catch (...) {
      replies->last.clear();
    }
    if (const std::optional<std::uint64_t> announced = announcedSize(line)) replies->announced = announced;
  }
  return n;
}

// The SHA-256 of the certificate's DER.
std::optional<std::array<std::uint8_t, 32>> certificateDigest(X509* certificate) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  if (certificate == nullptr || X509_digest(certificate, EVP_sha256(), digest.data(), &length) != 1 ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

// The chain against the system's authorities, and the host name (or
// address) against the certificate: OpenSSL's own verification.
bool verifiesForHost(X509_STORE_CTX* store, const std::string& host) {
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(store);
  const bool named = X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1 ||
                     X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
  return named && X509_verify_cert(store) == 1;
}

// "sha256//" and the base64 of the SHA-256 of the certificate's public key
// (its DER SubjectPublicKeyInfo), as libcurl and HPKP write a pinned key.
std::optional<std::string> publicKeyPin(X509* certificate) {
  if (certificate == nullptr) return std::nullopt;
  unsigned char* der = nullptr;
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
  if (length <= 0) return std::nullopt;
  unsigned char digest[32];
  const bool hashed = EVP_Digest(der, static_cast<std::size_t>(length), digest, nullptr, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  if (!hashed) return std::nullopt;
  unsigned char base64[45];
  if (EVP_EncodeBlock(base64, digest, sizeof digest) != 44) return std::nullopt;
  return "sha256//" + std::string(reinterpret_cast<const char*>(base64), 44);
}

// What verifyServer is handed: the host that the certificate must name, and
// the connection's trust.
struct TlsCheck {
  std::string host;
  TlsTrust trust;
};

// Called by OpenSSL in place of its verification of the server's
// certificate (libcurl's checks of the chain and the name are off: this is
// them). The trust decides; this tells it what the certificate shows.
int verifyServer(X509_STORE_CTX* store, void* data) noexcept {
  auto* check = static_cast<TlsCheck*>(data);
  X509* certificate = X509_STORE_CTX_get0_cert(store);
  try {
    TlsCertificate shown{false, certificateDigest(certificate), publicKeyPin(certificate)};
    shown.verifiesForHost = check->trust.checksChain() && verifiesForHost(store, check->host);
    if (check->trust.take(shown)) {
      X509_STORE_CTX_set_error(store, X509_V_OK);
      return 1;
    }
  } catch (...) {
  }
  X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
  return 0;
}

CURLcode installVerifier(CURL*, void* sslContext, void* trust) noexcept {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), &verifyServer, trust);
  return CURLE_OK;
}

std::string bracketedHost(const std::string& host) {
  return host.find(':') != std::string::npos ? '[' + host + ']' : host;
}

}  // namespace

// The connections' open sockets and multi handles: cancel() shuts the
// sockets down, so that no wait inside libcurl (the reply to QUIT included)
// outlasts it, and wakes the multi handles from their wait. A socket is
// known here from its opening to its closing, under the lock, so that
// cancel() never touches a number that was closed and given out again.
struct FtpCancel::State {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::vector<CURLM*> multis;
  std::vector<curl_socket_t> sockets;
};

FtpCancel::FtpCancel() : state_(std::make_unique<State>()) {}
FtpCancel::~FtpCancel() = default;

bool FtpCancel::cancelled() const { return state_->cancelled.load(); }

void FtpCancel::cancel() {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->cancelled = true;
  // Neither failure matters: a socket that is gone needs no shutdown, and a
  // multi handle not woken sees the cancel at its next poll, within a second.
  for (const curl_socket_t fd : state_->sockets) ftp_socket::shutdown(fd);
  for (CURLM* multi : state_->multis) (void)curl_multi_wakeup(multi);
}

struct FtpConnection::Impl {
  FtpEndpoint endpoint;
  FtpLimits limits;
  // limits.cancel, or the connection's own token.
  std::shared_ptr<FtpCancel> cancel;
  // The transfers run in a multi handle of their own, which keeps the live
  // connection between them and which cancel() can wake from its wait.
  CURLM* multi = nullptr;
  CURL* curl = nullptr;
  bool connected = false;
  FtpError error = FtpError::None;
  // The detail of the last failure (FtpFailure).
  CURLcode code = CURLE_OK;
  long osErrno = 0;
  std::array<char, CURL_ERROR_SIZE> errorText{};
  Replies replies;
  std::shared_ptr<std::atomic<std::uint64_t>> received = std::make_shared<std::atomic<std::uint64_t>>(0);
  // Sent before every transfer; see transfer().
  curl_slist* beforeTransfer = nullptr;
  TlsCheck tls;
  bool trustLoaded = false;
  TlsRefusal refusal = TlsRefusal::None;

  Impl(FtpEndpoint e, FtpLimits l)
      : endpoint(std::move(e)),
        limits(std::move(l)),
        cancel(limits.cancel ? limits.cancel : std::make_shared<FtpCancel>()) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    release();
    curl_slist_free_all(beforeTransfer);
  }

  FtpCancel::State& cancelState() const { return *cancel->state_; }

  void release() {
    if (curl != nullptr) {
      curl_easy_cleanup(curl);
      curl = nullptr;
    }
    if (multi != nullptr) {
      {
        const std::lock_guard<std::mutex> lock(cancelState().mutex);
        std::erase(cancelState().multis, multi);
      }
      // Sends QUIT on a live connection. It fails only for a handle that is
      // not a multi handle, or inside a callback, which this is not.
      (void)curl_multi_cleanup(multi);
      multi = nullptr;
    }
    connected = false;
  }

  static curl_socket_t openSocket(void* token, curlsocktype, curl_sockaddr* address) noexcept {
    auto* state = static_cast<FtpCancel::State*>(token);
    const std::lock_guard<std::mutex> lock(state->mutex);
    if (state->cancelled) return CURL_SOCKET_BAD;
    const curl_socket_t fd = ftp_socket::open(address->family, address->socktype, address->protocol);
    if (fd == CURL_SOCKET_BAD) return CURL_SOCKET_BAD;
    try {
      state->sockets.push_back(fd);
    } catch (...) {
      ftp_socket::close(fd);  // a socket that cancel() could not reach is not used
      return CURL_SOCKET_BAD;
    }
    return fd;
  }

  static int closeSocket(void* token, curl_socket_t fd) noexcept {
    auto* state = static_cast<FtpCancel::State*>(token);
    const std::lock_guard<std::mutex> lock(state->mutex);
    std::erase(state->sockets, fd);
    return ftp_socket::close(fd);
  }

  // Only the cancel and the size that the server announces; every time
  // bound is libcurl's own.
  static int watchProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) noexcept {
    auto* watched = static_cast<Watched*>(user);
    if (watched->cancel->cancelled) return 1;  // abort
    if (watched->receiver != nullptr && total > 0 &&
        static_cast<std::uint64_t>(total) > watched->receiver->maxBytes) {
      watched->receiver->tooLarge = true;
      return 1;
    }
    return 0;
  }

  struct Watched {
    const FtpCancel::State* cancel = nullptr;
    Receiver* receiver = nullptr;
  };

  // curl_easy_perform, in our multi handle: the wait ends at once when the
  // transfer is cancelled.
  CURLcode performCancellable() {
    if (cancel->cancelled()) return CURLE_ABORTED_BY_CALLBACK;
    if (multi == nullptr) {
      multi = curl_multi_init();
      if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
      try {
        const std::lock_guard<std::mutex> lock(cancelState().mutex);
        cancelState().multis.push_back(multi);
      } catch (...) {
        (void)curl_multi_cleanup(multi);  // a fresh handle, nothing to end
        multi = nullptr;
        return CURLE_OUT_OF_MEMORY;
      }
    }
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (bool done = false; !done;) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
          result = message->data.result;
          done = true;
        }
      }
      if (done) break;
      // Also while no callback of the transfer runs (a name lookup).
      if (cancel->cancelled()) {
        result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
    }
    // Ends the transfer; with a quick exit (see prepare) an unfinished name
    // lookup is left to end by itself.
    if (curl_multi_remove_handle(multi, curl) != CURLM_OK && result == CURLE_OK) result = CURLE_FAILED_INIT;
    return result;
  }

  // What the server's handshakes must show, from the settings and the file
  // of known servers; read once, before the first request.
  bool loadTrust() {
    if (trustLoaded) return true;
    std::optional<TlsTrust> trust =
        TlsTrust::from(endpoint.tls, endpoint.tlsFingerprint, [this] { return rememberedServer(); });
    if (!trust) return false;
    tls = TlsCheck{endpoint.host, std::move(*trust)};
    trustLoaded = true;
    return true;
  }

  // This server's line of the file of known servers.
  RememberedServer rememberedServer() const {
    if (endpoint.knownServers.empty()) return {};
    const auto servers = readKnownServers(endpoint.knownServers);
    if (!servers) return {false, std::nullopt};
    const auto it = servers->find(ftpServerName(endpoint));
    if (it == servers->end()) return {};
    return {true, it->second};
  }

  void setTls(Options& options) {
    long useSsl = CURLUSESSL_ALL;
    switch (tls.trust.ask()) {
      case TlsAsk::None:
        useSsl = CURLUSESSL_NONE;
        break;
      case TlsAsk::Try:
        useSsl = CURLUSESSL_TRY;
        break;
      case TlsAsk::All:
        break;
    }
    options.set(CURLOPT_USE_SSL, useSsl).set(CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    if (useSsl != CURLUSESSL_NONE) {
      options.set(CURLOPT_SSL_VERIFYPEER, 1L)
          .set(CURLOPT_SSL_OPTIONS, ftp_socket::sslOptions())
          .set(CURLOPT_SSL_VERIFYHOST, 0L)  // verifyServer checks the name
          .set(CURLOPT_SSL_CTX_FUNCTION, static_cast<curl_ssl_ctx_callback>(&installVerifier))
          .set(CURLOPT_SSL_CTX_DATA, &tls);
    }
  }

  // Prepares the handle for one request; the live connection stays.
  bool prepare(const std::string& url) {
    refusal = TlsRefusal::None;
    code = CURLE_OK;
    osErrno = 0;
    errorText[0] = '\0';
    replies = {};
    if (!loadTrust()) {
      error = FtpError::Tls;
      refusal = TlsRefusal::KnownServers;
      return false;
    }
    if (curl == nullptr) {
      const bool ready = initCurlOnce();
      curl = ready ? curl_easy_init() : nullptr;
      if (curl == nullptr) {
        error = FtpError::Connect;
        code = ready ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
        return false;
      }
    } else {
      curl_easy_reset(curl);
    }
    Options options(curl);
    options.set(CURLOPT_URL, url.c_str())
        .set(CURLOPT_PROTOCOLS_STR, "ftp")
        .set(CURLOPT_REDIR_PROTOCOLS_STR, "ftp")
        .set(CURLOPT_USERNAME, endpoint.user.c_str())
        .set(CURLOPT_PASSWORD, endpoint.password.c_str());
    setTls(options);
    // Straight to the agency's server, passive mode, and the data connection
    // always to the host of the control connection.
    options.set(CURLOPT_PROXY, "")
        .set(CURLOPT_FTP_SKIP_PASV_IP, 1L)
        // No CWD: every command names its path from the login directory, so a
        // kept connection is always there (a listing or a command after a
        // transfer in a folder would otherwise run in that folder).
        .set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD))
        .set(CURLOPT_NOSIGNAL, 1L)
        // The bounds.
        .set(CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds)
        .set(CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.stallSeconds)
        .set(CURLOPT_LOW_SPEED_LIMIT, std::max(limits.minBytesPerSecond, 1L))
        .set(CURLOPT_LOW_SPEED_TIME, limits.slowSeconds)
        .set(CURLOPT_TIMEOUT, limits.deadlineSeconds)
        // An aborted transfer does not wait for its name lookup to end
        // (libcurl 7.87 and later; an older one waits for the lookup).
        .setIfKnown(CURLOPT_QUICK_EXIT, 1L)
        // Every socket known to the cancel token.
        .set(CURLOPT_OPENSOCKETFUNCTION, static_cast<curl_opensocket_callback>(&openSocket))
        .set(CURLOPT_OPENSOCKETDATA, &cancelState())
        .set(CURLOPT_CLOSESOCKETFUNCTION, static_cast<curl_closesocket_callback>(&closeSocket))
        .set(CURLOPT_CLOSESOCKETDATA, &cancelState())
        // The detail of a failure.
        .set(CURLOPT_ERRORBUFFER, errorText.data())
        .set(CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(&keepReply))
        .set(CURLOPT_HEADERDATA, &replies);
    if (!options.ok()) {
      error = FtpError::Connect;
      code = options.result();
    }
    return options.ok();
  }

  bool perform(Receiver* receiver) {
    Watched watched{&cancelState(), receiver};
    Options options(curl);
    if (receiver != nullptr) {
      receiver->progress = received.get();
      options.set(CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(&receive)).set(CURLOPT_WRITEDATA, receiver);
    }
    options.set(CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(&watchProgress))
        .set(CURLOPT_XFERINFODATA, &watched)
        .set(CURLOPT_NOPROGRESS, 0L);
    received->store(0);
    if (!options.ok()) {
      error = FtpError::Connect;
      code = options.result();
      return false;
    }
    tls.trust.beginRequest();
    code = performCancellable();
    if (code == CURLE_COULDNT_CONNECT) (void)curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
    if (code == CURLE_OK && receiver != nullptr) {
      // libcurl checks the announced size itself; this holds it to that
      // whatever the path through it.
      curl_off_t announced = -1;
      if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK) {
        code = CURLE_PARTIAL_FILE;
      } else if (announced >= 0 && static_cast<std::uint64_t>(announced) != receiver->received) {
        code = CURLE_PARTIAL_FILE;
      }
    }
    error = errorOf(code, receiver, cancel->cancelled());
    if (error == FtpError::Tls) refusal = tls.trust.refusal(code == CURLE_USE_SSL_FAILED);
    if (code == CURLE_OK) return rememberLearned();
    return false;
  }

  // The server has spoken TLS: from now on it must. False when the file of
  // known servers cannot be written.
  bool rememberLearned() {
    const std::optional<KnownServer> learned = tls.trust.toRemember();
    if (!learned) return true;
    if (!endpoint.knownServers.empty() && !rememberServer(endpoint.knownServers, ftpServerName(endpoint), *learned)) {
      error = FtpError::Tls;
      refusal = TlsRefusal::KnownServers;
      return false;
    }
    tls.trust.remembered();
    return true;
  }

  // A download, or with sender an upload (receiver then only watches; the
  // low-speed bound counts the bytes sent).
  bool transfer(const std::string& url, Receiver& receiver, Sender* sender = nullptr) {
    // On a kept connection libcurl (7.88) sends EPSV as the first command of
    // a transfer. When the server's answer is already there as libcurl reads
    // straight after sending, it puts off opening the data connection until
    // its next wake-up, which comes only after a second of idle waiting. A
    // NOOP first makes libcurl meet the EPSV answer in its command loop,
    // which goes on at once. The "*" lets the transfer go on should a server
    // refuse NOOP.
    if (beforeTransfer == nullptr) beforeTransfer = curl_slist_append(nullptr, "*NOOP");
    if (!prepare(url)) return false;
    Options options(curl);
    if (sender != nullptr) {
      options.set(CURLOPT_UPLOAD, 1L)
          .set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(sender->bytes.size()))
          .set(CURLOPT_READFUNCTION, static_cast<curl_read_callback>(&send))
          .set(CURLOPT_READDATA, sender);
    }
    if (beforeTransfer == nullptr || !options.set(CURLOPT_QUOTE, beforeTransfer).ok()) {
      error = FtpError::Connect;
      return false;
    }
    return perform(&receiver);
  }
};

FtpConnection::FtpConnection(FtpEndpoint endpoint, FtpLimits limits)
    : impl_(std::make_unique<Impl>(std::move(endpoint), std::move(limits))) {}

FtpConnection::FtpConnection(FtpConnection&& other) noexcept = default;
FtpConnection& FtpConnection::operator=(FtpConnection&& other) noexcept = default;
FtpConnection::~FtpConnection() = default;

bool FtpConnection::connect() {
  if (!impl_) return false;
  impl_->release();
  impl_->tls.trust.forgetPeer();
  // Login and PWD, no transfer.
  if (!impl_->prepare(ftpUrl(impl_->endpoint, ""))) return false;
  if (curl_easy_setopt(impl_->curl, CURLOPT_NOBODY, 1L) != CURLE_OK) {
    impl_->error = FtpError::Connect;
    return false;
  }
  impl_->connected = impl_->perform(nullptr);
  return impl_->connected;
}

bool FtpConnection::isConnected() const { return impl_ && impl_->connected; }

std::optional<std::string> FtpConnection::list(std::string_view folder) {
  if (!impl_) return std::nullopt;
  std::string text;
  const std::function<bool(std::string_view)> sink = [&text](std::string_view chunk) {
    text.append(chunk);
    return true;
  };
  Receiver receiver;
  receiver.sink = &sink;
  receiver.maxBytes = impl_->limits.maxListingBytes;
  const std::string path = folder.empty() ? std::string() : std::string(folder) + "/";
  if (!impl_->transfer(ftpUrl(impl_->endpoint, path), receiver)) return std::nullopt;
  // libcurl holds only a file to the size its 150 reply announces. A
  // listing that ends before that size is cut off, whatever the final
  // reply says. The bytes are counted as they came, before libcurl turned
  // the ASCII transfer's CR LF into LF. (More is no fault: a server may
  // count LF where it sends CR LF.)
  curl_off_t came = 0;
  if (impl_->replies.announced && curl_easy_getinfo(impl_->curl, CURLINFO_SIZE_DOWNLOAD_T, &came) == CURLE_OK &&
      static_cast<std::uint64_t>(came) < *impl_->replies.announced) {
    impl_->error = FtpError::Transfer;
    impl_->code = CURLE_PARTIAL_FILE;
    return std::nullopt;
  }
  return text;
}

bool FtpConnection::upload(std::string_view remotePath, std::string_view bytes,
                           const std::function<void(std::uint64_t)>& progress) {
  if (!impl_) return false;
  Sender sender;
  sender.bytes = bytes;
  sender.progress = &progress;
  Receiver watch;  // nothing comes back; it watches the bounds
  const std::function<bool(std::string_view)> nothing = [](std::string_view) { return false; };
  watch.sink = &nothing;
  watch.maxBytes = 0;
  return impl_->transfer(ftpUrl(impl_->endpoint, remotePath), watch, &sender) && sender.sent == bytes.size();
}

bool FtpConnection::runCommands(const std::vector<std::string>& commands) {
  if (!impl_) return false;
  Impl& impl = *impl_;
  if (!impl.prepare(ftpUrl(impl.endpoint, ""))) return false;
  curl_slist* list = nullptr;
  for (const std::string& command : commands) {
    if (command.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      curl_slist_free_all(list);
      impl.error = FtpError::Refused;
      return false;
    }
    curl_slist* longer = curl_slist_append(list, command.c_str());
    if (longer == nullptr) {
      curl_slist_free_all(list);
      impl.error = FtpError::Transfer;
      return false;
    }
    list = longer;
  }
  Options options(impl.curl);
  bool done = options.set(CURLOPT_QUOTE, list).set(CURLOPT_NOBODY, 1L).ok();
  if (!done) impl.error = FtpError::Connect;
  done = done && impl.perform(nullptr);
  // The list is freed below: the handle must not keep it (should this
  // fail, the handle is not used again before prepare() resets it).
  if (curl_easy_setopt(impl.curl, CURLOPT_QUOTE, nullptr) != CURLE_OK) impl.release();
  curl_slist_free_all(list);
  return done;
}

bool FtpConnection::download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink,
                             std::uint64_t maxBytes) {
  if (!impl_) return false;
  Receiver receiver;
  receiver.sink = &sink;
  receiver.maxBytes = maxBytes;
  return impl_->transfer(ftpUrl(impl_->endpoint, remotePath), receiver);
}

std::optional<std::string> FtpConnection::downloadToMemory(std::string_view remotePath, std::size_t maxBytes) {
  std::string data;
  const std::function<bool(std::string_view)> sink = [&data](std::string_view chunk) {
    data.append(chunk);
    return true;
  };
  if (!download(remotePath, sink, maxBytes)) return std::nullopt;
  return data;
}

bool FtpConnection::downloadToFile(std::string_view remotePath, const std::filesystem::path& localPath,
                                   std::uint64_t maxBytes) {
  if (!impl_) return false;
  const int fd = createOutputFile(localPath);
  if (fd < 0) {
    impl_->error = FtpError::LocalWrite;
    return false;
  }
  const std::function<bool(std::string_view)> sink = [fd](std::string_view chunk) { return writeAll(fd, chunk); };
  bool ok = download(remotePath, sink, maxBytes);
  if (!closeFile(fd) && ok) {
    impl_->error = FtpError::LocalWrite;
    ok = false;
  }
  return ok;
}

void FtpConnection::close() {
  if (impl_) impl_->release();
}

FtpError FtpConnection::lastError() const { return impl_ ? impl_->error : FtpError::Connect; }

FtpFailure FtpConnection::lastFailure() const {
  if (!impl_) return {FtpError::Connect};
  const Impl& impl = *impl_;
  FtpFailure failure{impl.error};
  if (impl.error == FtpError::None || impl.error == FtpError::Cancelled) return failure;
  failure.curlCode = static_cast<int>(impl.code);
  failure.cause = causeOf(impl.code, impl.osErrno);
  failure.curlText = impl.errorText.data();
  failure.lastReply = impl.replies.last;
  return failure;
}

TlsRefusal FtpConnection::tlsRefusal() const { return impl_ ? impl_->refusal : TlsRefusal::None; }

TlsPeer FtpConnection::tlsPeer() const { return impl_ ? impl_->tls.trust.peer() : TlsPeer{}; }

void FtpConnection::cancel() {
  if (impl_) impl_->cancel->cancel();
}

std::uint64_t FtpConnection::bytesReceived() const { return impl_ ? impl_->received->load() : 0; }

std::shared_ptr<const std::atomic<std::uint64_t>> FtpConnection::progress() const {
  if (!impl_) return std::make_shared<const std::atomic<std::uint64_t>>(0);
  return impl_->received;
}

std::string ftpServerName(const FtpEndpoint& endpoint) {
  std::string host = endpoint.host;
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // names are case-insensitive
  }
  return bracketedHost(host) + ':' + std::to_string(endpoint.port);
}

std::string ftpUrl(const FtpEndpoint& endpoint, std::string_view remotePath) {
  std::string url = "ftp://" + bracketedHost(endpoint.host) + ':' + std::to_string(endpoint.port) + '/';
  initCurlOnce();
  while (!remotePath.empty()) {
    const std::size_t slash = remotePath.find('/');
    const std::string_view segment = remotePath.substr(0, slash);
    char* escaped = curl_easy_escape(nullptr, segment.data(), static_cast<int>(segment.size()));
    if (escaped == nullptr) throw std::bad_alloc();  // never a shorter path
    url += escaped;
    curl_free(escaped);
    if (slash == std::string_view::npos) break;
    url += '/';
    remotePath.remove_prefix(slash + 1);
  }
  return url;
}

}  // namespace kalkulo
