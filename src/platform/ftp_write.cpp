// The write side of the FTP connection: folders, renames and deletions, each
// one FTP command after the login. Uploads are transfers and live with the
// downloads in ftp.cpp.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftp.h"

namespace kalkulo {

// runCommands refuses a command with a line break or a zero byte, which
// would end it and begin another.

bool FtpConnection::makeFolder(std::string_view path) {
  return runCommands({"MKD " + std::string(path)});
}

bool FtpConnection::rename(std::string_view from, std::string_view to) {
  return runCommands({"RNFR " + std::string(from), "RNTO " + std::string(to)});
}

bool FtpConnection::deleteFile(std::string_view path) {
  return runCommands({"DELE " + std::string(path)});
}

bool FtpConnection::removeFolder(std::string_view path) {
  return runCommands({"RMD " + std::string(path)});
}

}  // namespace kalkulo
