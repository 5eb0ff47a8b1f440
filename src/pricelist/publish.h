// Publishing a price list on the agency's FTP server, as the staff's tool
// does it: the layout that clients read, and the plan of a publication that
// no client can see half done.
//
// The files go into a staging folder whose name is no date (clients never
// take it), the signature before the list; the staging folder is then
// renamed into the dated folder in one step. A folder of the same date that
// is replaced is first renamed aside and removed only once the new one has
// been downloaded back and checked. These functions only plan and report;
// the tool carries the plan out and words each step.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftp.h"

namespace kalkulo {

// Names of the folders that an interrupted publication leaves behind.
inline constexpr std::string_view StagingPrefix = "kalkulo-publish-";
inline constexpr std::string_view AsidePrefix = "kalkulo-replaced-";

// A staging or set-aside folder of a publication: never a client's
// price-list folder.
inline bool isPublishingFolder(std::string_view name) {
  return name.starts_with(StagingPrefix) || name.starts_with(AsidePrefix);
}

// The login directory as clients see it.
struct ServerLayout {
  std::optional<std::string> chosen;      // the folder a client takes (choosePriceListFolder)
  std::vector<std::string> datedFolders;  // every folder named with a date (folderDate), newest first
  std::vector<std::string> staging;       // staging folders left by interrupted publications
  std::vector<std::string> aside;         // folders renamed aside by an interrupted replacement
};

ServerLayout readLayout(const std::vector<ListEntry>& listing);

enum class PublishRefusal {
  None,
  NotDated,      // the list's date does not name a folder DDMMYYYY
  FolderExists,  // a folder of that date exists and replacing was not asked for
  NewerFolder,   // a newer dated folder exists: clients would keep taking it
};

struct PublishPlan {
  PublishRefusal refusal = PublishRefusal::None;
  std::string folder;                    // the dated folder to publish into
  std::string stagingFolder;             // where the files go first
  std::optional<std::string> asideName;  // with replace: where the existing folder goes meanwhile
  std::string newerFolder;               // for NewerFolder
  std::vector<std::string> olderFolders; // dated folders older than folder, newest first
};

// The plan for publishing into folder (the list's date without dots); tag
// makes the staging and aside names unique.
PublishPlan planPublish(const ServerLayout& layout, std::string_view folder, bool replace, std::string_view tag);

// Removes a folder with the files in it (and folders, a few levels deep).
// False when anything is left; connection.lastError() tells why.
bool removeRemoteFolder(FtpConnection& connection, const std::string& folder);

}  // namespace kalkulo
