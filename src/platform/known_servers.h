// The FTP servers that have spoken TLS to this program, remembered as SSH
// remembers host keys: a small file beside the local copy, one line a server,
//
//   ftp.example.com:21 verified
//   192.0.2.7:2121 sha256//<base64 of the SHA-256 of the public key>
//
// "verified" for a server whose certificate verified against the system's
// authorities and its name, the key otherwise (trusted on first use).
// Comments start with "#". The file is the user's own (mode 0600, not
// writable by others) and is replaced whole when a server is added.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace kalkulo {

inline constexpr const char* KnownServersFileName = "known-servers";

// What is remembered of one server.
struct KnownServer {
  bool verified = false;  // its certificate verified
  std::string key;        // otherwise "sha256//<base64>" of its public key (DER SubjectPublicKeyInfo)
  bool operator==(const KnownServer&) const = default;
};

// What keeps the file from being read, for a message that names it.
struct KnownServersProblem {
  enum class Kind {
    None,         // it reads (or does not exist)
    NotRegular,   // a folder, FIFO, device or socket, or a link
    NotOwn,       // another user's, or others may write it
    TooLarge,     // longer than 64 KiB
    Unreadable,   // no permission, or a read error
    BadLine,      // a line of another form (a CR before its line end, two blanks, ...)
    SameServer,   // a line names a server that an earlier line names
  };
  Kind kind = Kind::None;
  std::size_t line = 0;  // for BadLine and SameServer, counted from 1
};

// The servers of the file by name ("host:port"); none when the file does not
// exist. Nothing when it cannot be read, is not a regular file of this user
// that only they can write, is longer than 64 KiB, or holds a line of
// another form; problem, when given, then says which.
std::optional<std::map<std::string, KnownServer>> readKnownServers(const std::filesystem::path& file,
                                                                   KnownServersProblem* problem = nullptr);

// Adds (or replaces) one server: the whole file is written anew beside it
// (mode 0600) and renamed into place. False when that fails; the file is
// then as it was.
bool rememberServer(const std::filesystem::path& file, const std::string& server, const KnownServer& trust);

}  // namespace kalkulo
