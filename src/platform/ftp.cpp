#include "platform/ftp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>

namespace kalkulo {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The receiver of one transfer: hands the bytes on and remembers why it
// stopped the transfer, if it did.
struct Receiver {
  const std::function<bool(std::string_view)>* sink = nullptr;
  std::size_t maxBytes = SIZE_MAX;
  std::size_t received = 0;
  bool tooLarge = false;
  bool refused = false;
  // Stall watch once data flows (curl's own low-speed check averages over
  // several seconds and so lets a stall after a burst run longer).
  long stallSeconds = 0;
  curl_off_t lastCount = 0;
  std::chrono::steady_clock::time_point lastMove;
  bool stalled = false;
};

int watchProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) {
  auto* receiver = static_cast<Receiver*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (downloaded != receiver->lastCount) {
    receiver->lastCount = downloaded;
    receiver->lastMove = now;
    return 0;
  }
  if (downloaded > 0 && now - receiver->lastMove >= std::chrono::seconds(receiver->stallSeconds)) {
    receiver->stalled = true;
    return 1;  // abort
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
  if (!(*receiver->sink)(std::string_view(data, n))) {
    receiver->refused = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

FtpError errorOf(CURLcode code, const Receiver* receiver) {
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
    case CURLE_OPERATION_TIMEDOUT:
      return FtpError::Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
      if (receiver != nullptr && receiver->stalled) return FtpError::Timeout;
      return FtpError::Transfer;
    case CURLE_WRITE_ERROR:
      if (receiver != nullptr && receiver->tooLarge) return FtpError::TooLarge;
      return FtpError::LocalWrite;
    default:
      return FtpError::Transfer;
  }
}

}  // namespace

struct FtpConnection::Impl {
  FtpEndpoint endpoint;
  FtpLimits limits;
  CURL* curl = nullptr;
  bool connected = false;
  FtpError error = FtpError::None;
  // Sent before every transfer; see transfer().
  curl_slist* beforeTransfer = nullptr;

  ~Impl() {
    release();
    curl_slist_free_all(beforeTransfer);
  }

  void release() {
    if (curl != nullptr) {
      curl_easy_cleanup(curl);  // sends QUIT on a live connection
      curl = nullptr;
    }
    connected = false;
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
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    // Straight to the agency's server, passive mode, and the data connection
    // always to the host of the control connection.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    return true;
  }

  bool perform(Receiver* receiver) {
    if (receiver != nullptr) {
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, receiver);
      receiver->stallSeconds = limits.stallSeconds;
      receiver->lastMove = std::chrono::steady_clock::now();
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &watchProgress);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, receiver);
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode code = curl_easy_perform(curl);
    error = errorOf(code, receiver);
    return code == CURLE_OK;
  }

  bool transfer(const std::string& url, Receiver& receiver) {
    if (!prepare(url)) {
      error = FtpError::Connect;
      return false;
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

FtpConnection::FtpConnection(FtpEndpoint endpoint, FtpLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->endpoint = std::move(endpoint);
  impl_->limits = limits;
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

std::optional<std::string> FtpConnection::list() {
  std::string text;
  const std::function<bool(std::string_view)> sink = [&text](std::string_view chunk) {
    text.append(chunk);
    return true;
  };
  Receiver receiver;
  receiver.sink = &sink;
  receiver.maxBytes = impl_->limits.maxListingBytes;
  if (!impl_->transfer(ftpUrl(impl_->endpoint, ""), receiver)) return std::nullopt;
  return text;
}

bool FtpConnection::download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink) {
  Receiver receiver;
  receiver.sink = &sink;
  return impl_->transfer(ftpUrl(impl_->endpoint, remotePath), receiver);
}

std::optional<std::string> FtpConnection::downloadToMemory(std::string_view remotePath, std::size_t maxBytes) {
  std::string data;
  const std::function<bool(std::string_view)> sink = [&data](std::string_view chunk) {
    data.append(chunk);
    return true;
  };
  Receiver receiver;
  receiver.sink = &sink;
  receiver.maxBytes = maxBytes;
  if (!impl_->transfer(ftpUrl(impl_->endpoint, remotePath), receiver)) return std::nullopt;
  return data;
}

bool FtpConnection::downloadToFile(std::string_view remotePath, const std::filesystem::path& localPath) {
  const int fd = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    impl_->error = FtpError::LocalWrite;
    return false;
  }
  const std::function<bool(std::string_view)> sink = [fd](std::string_view chunk) {
    while (!chunk.empty()) {
      const ssize_t written = ::write(fd, chunk.data(), chunk.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      chunk.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  };
  bool ok = download(remotePath, sink);
  if (::close(fd) != 0 && ok) {
    impl_->error = FtpError::LocalWrite;
    ok = false;
  }
  return ok;
}

void FtpConnection::close() { impl_->release(); }

FtpError FtpConnection::lastError() const { return impl_->error; }

std::vector<ListEntry> parseListing(std::string_view listText) {
  std::vector<ListEntry> entries;
  while (!listText.empty()) {
    const std::size_t end = listText.find('\n');
    std::string_view line = listText.substr(0, end);
    listText = end == std::string_view::npos ? std::string_view() : listText.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::size_t pos = 0;
    std::string_view permissions;
    int columns = 0;
    for (; columns < 8; ++columns) {
      while (pos < line.size() && isBlank(line[pos])) ++pos;
      if (pos == line.size()) break;
      const std::size_t start = pos;
      while (pos < line.size() && !isBlank(line[pos])) ++pos;
      if (columns == 0) permissions = line.substr(start, pos - start);
    }
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (columns < 8 || pos == line.size()) break;  // no name column

    ListEntry entry;
    entry.isFolder = permissions.front() == 'd';
    entry.name = std::string(line.substr(pos));
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::string> findPriceListFolder(FtpConnection& connection) {
  const std::optional<std::string> text = connection.list();
  if (!text) return std::nullopt;
  for (ListEntry& entry : parseListing(*text)) {
    if (entry.isFolder) return std::move(entry.name);
  }
  return std::nullopt;
}

std::string ftpUrl(const FtpEndpoint& endpoint, std::string_view remotePath) {
  std::string url = "ftp://";
  if (endpoint.host.find(':') != std::string::npos) {
    url += '[' + endpoint.host + ']';  // an IPv6 address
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
