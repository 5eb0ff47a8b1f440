#include "platform/ftp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/files.h"

namespace kalkulo {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The receiver of one transfer: hands the bytes on, watches the bounds, and
// remembers why it stopped the transfer, if it did.
struct Receiver {
  const std::function<bool(std::string_view)>* sink = nullptr;
  std::uint64_t maxBytes = UINT64_MAX;
  std::uint64_t received = 0;
  bool tooLarge = false;
  bool refused = false;
  // No byte for stallSeconds, from the start of the transfer to the final
  // reply (curl's own low-speed check averages over several seconds, and
  // libcurl waits up to a minute for the final reply of its own accord).
  long stallSeconds = 0;
  std::chrono::steady_clock::time_point deadline;
  curl_off_t lastCount = 0;
  std::chrono::steady_clock::time_point lastMove;
  bool stalled = false;
  const FtpCancel* cancel = nullptr;
  std::atomic<std::uint64_t>* progress = nullptr;
};

int watchProgress(void* user, curl_off_t total, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* receiver = static_cast<Receiver*>(user);
  if (receiver->cancel->cancelled()) return 1;  // abort
  if (total > 0 && static_cast<std::uint64_t>(total) > receiver->maxBytes) {
    receiver->tooLarge = true;  // announced by the server
    return 1;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now >= receiver->deadline) {
    receiver->stalled = true;
    return 1;
  }
  // Bytes moved either way (an upload counts what was sent).
  const curl_off_t moved = downloaded + uploaded;
  if (moved != receiver->lastCount) {
    receiver->lastCount = moved;
    receiver->lastMove = now;
    return 0;
  }
  if (now - receiver->lastMove >= std::chrono::seconds(receiver->stallSeconds)) {
    receiver->stalled = true;
    return 1;
  }
  return 0;
}

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* receiver = static_cast<Receiver*>(user);
  const std::size_t n = size * count;
  if (n == 0) return 0;
  if (n > receiver->maxBytes - receiver->received) {
    receiver->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  receiver->received += n;
  receiver->progress->store(receiver->received);
  if (!(*receiver->sink)(std::string_view(data, n))) {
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
    if (receiver->stalled) return FtpError::Timeout;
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

// Accepts exactly the certificate whose SHA-256 is the pinned fingerprint,
// in place of the usual chain verification.
int matchFingerprint(X509_STORE_CTX* store, void* pinned) {
  const auto* expected = static_cast<const std::array<std::uint8_t, 32>*>(pinned);
  X509* certificate = X509_STORE_CTX_get0_cert(store);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (certificate != nullptr && X509_digest(certificate, EVP_sha256(), digest, &length) == 1 &&
      length == expected->size() && CRYPTO_memcmp(digest, expected->data(), length) == 0) {
    return 1;
  }
  X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
  return 0;
}

CURLcode pinCertificate(CURL*, void* sslContext, void* pinned) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), &matchFingerprint, pinned);
  return CURLE_OK;
}

}  // namespace

void FtpCancel::cancel() {
  const std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  for (void* multi : multis_) curl_multi_wakeup(static_cast<CURLM*>(multi));
}

void FtpCancel::enrol(void* multi) {
  const std::lock_guard<std::mutex> lock(mutex_);
  multis_.push_back(multi);
}

void FtpCancel::leave(void* multi) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::erase(multis_, multi);
}

// libcurl's socket callbacks: every socket of a connection is known to its
// token from its opening to its closing (under the token's lock, so that
// cancel() never touches a number that was closed and given out again).
struct FtpCancelSockets {
  static curl_socket_t open(void* token, curlsocktype, curl_sockaddr* address) {
    auto* cancel = static_cast<FtpCancel*>(token);
    const std::lock_guard<std::mutex> lock(cancel->mutex_);
    if (cancel->cancelled_) return CURL_SOCKET_BAD;
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd >= 0) cancel->sockets_.push_back(fd);
    return fd;
  }
  static int close(void* token, curl_socket_t fd) {
    auto* cancel = static_cast<FtpCancel*>(token);
    const std::lock_guard<std::mutex> lock(cancel->mutex_);
    std::erase(cancel->sockets_, fd);
    return ::close(fd);
  }
};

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
  std::atomic<std::uint64_t> received{0};
  // Sent before every transfer; see transfer().
  curl_slist* beforeTransfer = nullptr;

  ~Impl() {
    release();
    curl_slist_free_all(beforeTransfer);
  }

  void release() {
    if (curl != nullptr) {
      curl_easy_cleanup(curl);
      curl = nullptr;
    }
    if (multi != nullptr) {
      leaveCancel(multi);
      curl_multi_cleanup(multi);  // sends QUIT on a live connection
      multi = nullptr;
    }
    connected = false;
  }

  void enrolCancel(CURLM* handle);
  void leaveCancel(CURLM* handle);

  // curl_easy_perform, in our multi handle: the wait ends at once when the
  // transfer is cancelled.
  CURLcode performCancellable() {
    if (cancel->cancelled()) return CURLE_ABORTED_BY_CALLBACK;
    if (multi == nullptr) {
      multi = curl_multi_init();
      if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
      enrolCancel(multi);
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
      // The progress callback sees the cancel on the next round.
      if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
    }
    curl_multi_remove_handle(multi, curl);
    return result;
  }

  void setTls() {
    long useSsl = CURLUSESSL_NONE;
    switch (endpoint.tls) {
      case FtpTls::Off:
        break;
      case FtpTls::Try:
        useSsl = CURLUSESSL_TRY;
        break;
      case FtpTls::Required:
        useSsl = CURLUSESSL_ALL;
        break;
    }
    curl_easy_setopt(curl, CURLOPT_USE_SSL, useSsl);
    if (endpoint.tlsFingerprint) {
      // The pinned certificate stands for the chain and the host name.
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &pinCertificate);
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &*endpoint.tlsFingerprint);
    } else if (endpoint.tls == FtpTls::Try) {
      // An encrypted link to a server whose certificate does not verify
      // still keeps the password off the wire.
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
  }

  // Prepares the handle for one request; the live connection stays.
  bool prepare(const std::string& url) {
    if (curl == nullptr) {
      initCurlOnce();
      curl = curl_easy_init();
      if (curl == nullptr) return false;
    } else {
      curl_easy_reset(curl);
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, endpoint.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, endpoint.password.c_str());
    setTls();
    // Straight to the agency's server, passive mode, and the data connection
    // always to the host of the control connection.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    // No CWD: every command names its path from the login directory, so a
    // kept connection is always there (a listing or a command after a
    // transfer in a folder would otherwise run in that folder).
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.minBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.slowSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.deadlineSeconds);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &FtpCancelSockets::open);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, cancel.get());
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &FtpCancelSockets::close);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, cancel.get());
    return true;
  }

  bool perform(Receiver* receiver) {
    // Without data (the login), the watch sees the cancel, the stall and the
    // deadline.
    Receiver idle;
    Receiver& watched = receiver != nullptr ? *receiver : idle;
    if (receiver != nullptr) {
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, receiver);
    }
    const auto now = std::chrono::steady_clock::now();
    watched.stallSeconds = limits.stallSeconds;
    watched.lastMove = now;
    watched.deadline = now + std::chrono::seconds(limits.deadlineSeconds);
    watched.cancel = cancel.get();
    watched.progress = &received;
    received = 0;
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &watchProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watched);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    CURLcode code = performCancellable();
    if (code == CURLE_OK && receiver != nullptr) {
      // libcurl checks the announced size itself; this holds it to that
      // whatever the path through it.
      curl_off_t announced = -1;
      if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0 &&
          static_cast<std::uint64_t>(announced) != receiver->received) {
        code = CURLE_PARTIAL_FILE;
      }
    }
    error = errorOf(code, &watched, cancel->cancelled());
    return code == CURLE_OK;
  }

  // A download, or with sender an upload (receiver then only watches).
  bool transfer(const std::string& url, Receiver& receiver, Sender* sender = nullptr) {
    if (!prepare(url)) {
      error = FtpError::Connect;
      return false;
    }
    if (sender != nullptr) {
      curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(sender->bytes.size()));
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, &send);
      curl_easy_setopt(curl, CURLOPT_READDATA, sender);
    }
    // On a kept connection libcurl (7.88) sends EPSV as the first command of
    // a transfer. When the server's answer is already there as libcurl reads
    // straight after sending, it puts off opening the data connection until
    // its next wake-up, which comes only after a second of idle waiting. A
    // NOOP first makes libcurl meet the EPSV answer in its command loop,
    // which goes on at once. The "*" lets the transfer go on should a server
    // refuse NOOP.
    if (beforeTransfer == nullptr) beforeTransfer = curl_slist_append(nullptr, "*NOOP");
    if (beforeTransfer != nullptr) curl_easy_setopt(curl, CURLOPT_QUOTE, beforeTransfer);
    return perform(&receiver);
  }
};

void FtpConnection::Impl::enrolCancel(CURLM* handle) { cancel->enrol(handle); }
void FtpConnection::Impl::leaveCancel(CURLM* handle) { cancel->leave(handle); }

FtpConnection::FtpConnection(FtpEndpoint endpoint, FtpLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->endpoint = std::move(endpoint);
  impl_->cancel = limits.cancel ? limits.cancel : std::make_shared<FtpCancel>();
  impl_->limits = std::move(limits);
}

FtpConnection::FtpConnection(FtpConnection&& other) noexcept = default;
FtpConnection& FtpConnection::operator=(FtpConnection&& other) noexcept = default;
FtpConnection::~FtpConnection() = default;

bool FtpConnection::connect() {
  impl_->release();
  if (!impl_->prepare(ftpUrl(impl_->endpoint, ""))) {
    impl_->error = FtpError::Connect;
    return false;
  }
  // Login and PWD, no transfer.
  curl_easy_setopt(impl_->curl, CURLOPT_NOBODY, 1L);
  impl_->connected = impl_->perform(nullptr);
  return impl_->connected;
}

bool FtpConnection::isConnected() const { return impl_ && impl_->connected; }

std::optional<std::string> FtpConnection::list(std::string_view folder) {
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
  return text;
}

bool FtpConnection::upload(std::string_view remotePath, std::string_view bytes,
                           const std::function<void(std::uint64_t)>& progress) {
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
  Impl& impl = *impl_;
  if (!impl.prepare(ftpUrl(impl.endpoint, ""))) {
    impl.error = FtpError::Connect;
    return false;
  }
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
  curl_easy_setopt(impl.curl, CURLOPT_QUOTE, list);
  curl_easy_setopt(impl.curl, CURLOPT_NOBODY, 1L);
  const bool done = impl.perform(nullptr);
  curl_easy_setopt(impl.curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(list);
  return done;
}

bool FtpConnection::download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink,
                             std::uint64_t maxBytes) {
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
  const int fd = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    impl_->error = FtpError::LocalWrite;
    return false;
  }
  const std::function<bool(std::string_view)> sink = [fd](std::string_view chunk) { return writeAll(fd, chunk); };
  bool ok = download(remotePath, sink, maxBytes);
  if (::close(fd) != 0 && ok) {
    impl_->error = FtpError::LocalWrite;
    ok = false;
  }
  return ok;
}

void FtpConnection::close() { impl_->release(); }

FtpError FtpConnection::lastError() const { return impl_->error; }

void FtpConnection::cancel() { impl_->cancel->cancel(); }

std::uint64_t FtpConnection::bytesReceived() const { return impl_->received; }

Listing readListing(std::string_view listText) {
  Listing listing;
  while (!listText.empty()) {
    const std::size_t end = listText.find('\n');
    std::string_view line = listText.substr(0, end);
    const std::string_view rest = end == std::string_view::npos ? std::string_view() : listText.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::size_t pos = 0;
    std::string_view columns[8];
    int count = 0;
    for (; count < 8; ++count) {
      while (pos < line.size() && isBlank(line[pos])) ++pos;
      if (pos == line.size()) break;
      const std::size_t start = pos;
      while (pos < line.size() && !isBlank(line[pos])) ++pos;
      columns[count] = line.substr(start, pos - start);
    }
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (count < 8 || pos == line.size()) {  // no name column
      listing.whole = listText.find_first_not_of(" \t\r\n") == std::string_view::npos;
      break;
    }
    listText = rest;

    ListEntry entry;
    entry.isFolder = columns[0].front() == 'd';
    entry.name = std::string(line.substr(pos));
    entry.size = std::string(columns[4]);
    entry.modified = std::string(columns[5]) + ' ' + std::string(columns[6]) + ' ' + std::string(columns[7]);
    listing.entries.push_back(std::move(entry));
  }
  return listing;
}

std::vector<ListEntry> parseListing(std::string_view listText) { return readListing(listText).entries; }

std::string ftpUrl(const FtpEndpoint& endpoint, std::string_view remotePath) {
  std::string url = "ftp://";
  if (endpoint.host.find(':') != std::string::npos) {
    url += '[' + endpoint.host + ']';
  } else {
    url += endpoint.host;
  }
  url += ':' + std::to_string(endpoint.port) + '/';
  initCurlOnce();
  while (!remotePath.empty()) {
    const std::size_t slash = remotePath.find('/');
    const std::string_view segment = remotePath.substr(0, slash);
    char* escaped = curl_easy_escape(nullptr, segment.data(), static_cast<int>(segment.size()));
    if (escaped != nullptr) {
      url += escaped;
      curl_free(escaped);
    }
    if (slash == std::string_view::npos) break;
    url += '/';
    remotePath.remove_prefix(slash + 1);
  }
  return url;
}

}  // namespace kalkulo
