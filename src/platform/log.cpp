/*
 * Appends time-stamped lines to a size-bounded log and words the line for a failed FTP operation.
 * The two public functions are independent: the caller builds a line with ftpFailureLogLine and
 * hands it to appendLog with the folder. Texts from libcurl and the server are put on one line and
 * have the endpoint's values replaced while the line is built; appendLog itself only removes line
 * breaks.
 */
#include "platform/log.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

namespace kalkulo {

namespace fs = std::filesystem;

namespace {

// Each CR and each LF becomes one blank, so CR LF gives two and the length stays the same. One
// entry thus cannot pass for several.
std::string oneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// Every occurrence of value in text replaced by name.
void replaceAll(std::string& text, std::string_view value, std::string_view name) {
  // An empty value is found at every position, so without this return the loop would insert name
  // without end.
  if (value.empty()) return;
  // The search goes on behind the inserted name. A value that is part of the name, as "ftp" is of
  // "[ftp/user]", is therefore not replaced again and again.
  for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + name.size())) {
    text.replace(at, value.size(), name);
  }
}

// text without the endpoint's values: the password first (it may hold the
// user name or the host), then the user name and the host.
std::string withoutSettings(std::string text, const FtpEndpoint& endpoint) {
  replaceAll(text, endpoint.password.view(), "[ftp/password]");
  replaceAll(text, endpoint.user, "[ftp/user]");
  replaceAll(text, endpoint.host, "[ftp/host]");
  return text;
}

std::string_view errorName(FtpError error) {
  switch (error) {
    case FtpError::None:
      return "none";
    case FtpError::Connect:
      return "connect";
    case FtpError::Login:
      return "login";
    case FtpError::Tls:
      return "tls";
    case FtpError::Timeout:
      return "timeout";
    case FtpError::Refused:
      return "refused";
    case FtpError::Transfer:
      return "transfer";
    case FtpError::TooLarge:
      return "too-large";
    case FtpError::LocalWrite:
      return "local-write";
    case FtpError::Cancelled:
      return "cancelled";
  }
  return "unknown";
}

std::string_view causeName(FtpCause cause) {
  switch (cause) {
    case FtpCause::None:
      return "none";
    case FtpCause::HostNotFound:
      return "host-not-found";
    case FtpCause::ConnectionRefused:
      return "connection-refused";
    case FtpCause::NotReached:
      return "not-reached";
    case FtpCause::OddReply:
      return "odd-reply";
    case FtpCause::OptionRefused:
      return "option-refused";
    case FtpCause::OutOfMemory:
      return "out-of-memory";
    case FtpCause::Other:
      return "other";
  }
  return "unknown";
}

// The time now in UTC, as 2026-04-20T08:15:00Z.
std::string utcNow() {
  using namespace std::chrono;
  // Whole seconds first, then whole days: the difference is the time of day, 29700 seconds for
  // 08:15:00.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace

bool appendLog(const fs::path& folder, const std::vector<std::string>& lines, std::uintmax_t maxBytes) {
  // One stamp serves the whole batch, so lines handed over together carry the same time.
  const std::string stamp = utcNow();
  std::string text;
  for (const std::string& line : lines) text += stamp + " " + oneLine(line) + "\n";
  const fs::path log = folder / LogFileName;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(log, ec);
  // The batch is measured as a whole: with a limit of 262144, a log of 262100 bytes and 100 new
  // ones are too much, so the old log moves away first. If the size cannot be read, as with no log
  // yet, nothing is moved. A batch longer than the limit is still written whole.
  if (!ec && size + text.size() > maxBytes) {
    fs::rename(log, folder / OldLogFileName, ec);
    if (ec) return false;
  }
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << text;
  out.close();
  // Checked after close, which flushes, so a failed open, write or flush all show here.
  return !out.fail();
}

// Gives, for example, "connection test: connect failed (cause connection-refused); libcurl 7: ...;
// server's last reply: none". Code 0 leaves out the libcurl part.
std::string ftpFailureLogLine(std::string_view what, const FtpFailure& failure, const FtpEndpoint& endpoint) {
  std::string line = std::string(what) + ": " + std::string(errorName(failure.error)) + " failed (cause " +
                     std::string(causeName(failure.cause)) + ")";
  if (failure.curlCode != 0) {
    line += "; libcurl " + std::to_string(failure.curlCode);
    if (!failure.curlText.empty()) line += ": " + withoutSettings(oneLine(failure.curlText), endpoint);
  }
  line += "; server's last reply: " +
          (failure.lastReply.empty() ? std::string("none") : withoutSettings(oneLine(failure.lastReply), endpoint));
  return line;
}

}  // namespace kalkulo
