// The few file calls whose form depends on the operating system, for the
// shared code of the platform layer and for the tool (files.h has the rest).
// A descriptor is what files.h calls one: a POSIX descriptor, or on Windows
// a C runtime descriptor over a file handle.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kalkulo {

// Opens file for writing, made or emptied, with the usual permissions of a
// new file; -1 when that fails.
int createOutputFile(const std::filesystem::path& file);

// Makes a new file for writing that only the user may read, never over an
// existing entry (a link included); -1 when that fails (errno says why:
// EEXIST when the name is taken).
int createPrivateFile(const std::filesystem::path& file);

// Writes what the file holds through to the disk.
bool syncFile(int fd);

// Closes a descriptor; false when the last writes could not be completed.
bool closeFile(int fd);

// Whether the open file belongs to this process's user and nobody else may
// write it.
bool isOwnPrivateFile(int fd);

// Whether another user, or a group, may open file in any way (a key file
// should be the user's alone).
bool othersMayAccess(const std::filesystem::path& file);

// The descriptor of standard output.
int standardOutputDescriptor();

// Whether standard input is a terminal that a person can answer on.
bool standardInputIsTerminal();

// The local time of the computer, and the time in UTC (thread-safe).
std::tm localTime(std::time_t when);
std::tm utcTime(std::time_t when);

// Makes a new, empty folder named prefix + random characters inside parent,
// that only the user may enter; nothing when that fails.
std::optional<std::filesystem::path> makeTemporaryFolder(const std::filesystem::path& parent,
                                                          std::string_view prefix);

}  // namespace kalkulo
