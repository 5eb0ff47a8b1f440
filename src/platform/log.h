// The program's technical log, kalkulo.log in the data folder: what went
// wrong in the detail an administrator needs (libcurl's code and text, the
// server's last reply), never a password, a key or a setting's value. It is
// bounded: a line that would take it past its limit first moves it to
// kalkulo.log.1 (replacing the one before), and a new file begins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftp.h"

namespace kalkulo {

inline constexpr char LogFileName[] = "kalkulo.log";
inline constexpr char OldLogFileName[] = "kalkulo.log.1";
inline constexpr std::uintmax_t DefaultLogMaxBytes = 256 * 1024;

// Adds each line (line breaks in it made blanks), after the time in UTC, to
// folder/kalkulo.log. False when the log cannot be written; the caller goes
// on without it.
bool appendLog(const std::filesystem::path& folder, const std::vector<std::string>& lines,
               std::uintmax_t maxBytes = DefaultLogMaxBytes);

// The log line of a failed FTP operation (what: "connection test", ...): the
// error and its cause, libcurl's code and text, and the server's last reply,
// with the endpoint's host, user name and password replaced by the names of
// their settings.
std::string ftpFailureLogLine(std::string_view what, const FtpFailure& failure, const FtpEndpoint& endpoint);

}  // namespace kalkulo
