#include "pricelist/publish.h"

#include <algorithm>

#include "pricelist/remote.h"

namespace kalkulo {

ServerLayout readLayout(const std::vector<ListEntry>& listing) {
  ServerLayout layout;
  layout.chosen = choosePriceListFolder(listing);
  std::vector<std::pair<FolderDate, std::string>> dated;
  for (const ListEntry& entry : listing) {
    if (!entry.isFolder) continue;
    if (const std::optional<FolderDate> date = folderDate(entry.name)) {
      dated.emplace_back(*date, entry.name);
    } else if (entry.name.starts_with(StagingPrefix)) {
      layout.staging.push_back(entry.name);
    } else if (entry.name.starts_with(AsidePrefix)) {
      layout.aside.push_back(entry.name);
    }
  }
  std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& entry : dated) layout.datedFolders.push_back(std::move(entry.second));
  return layout;
}

PublishPlan planPublish(const ServerLayout& layout, std::string_view folder, bool replace, std::string_view tag) {
  PublishPlan plan;
  plan.folder = std::string(folder);
  const std::optional<FolderDate> date = folderDate(folder);
  if (!date) {
    plan.refusal = PublishRefusal::NotDated;
    return plan;
  }
  plan.stagingFolder = std::string(StagingPrefix) + plan.folder + "-" + std::string(tag);
  for (const std::string& name : layout.datedFolders) {
    const FolderDate other = *folderDate(name);
    if (other > *date) {
      plan.refusal = PublishRefusal::NewerFolder;
      plan.newerFolder = name;
      return plan;
    }
    if (other < *date) plan.olderFolders.push_back(name);
  }
  if (std::find(layout.datedFolders.begin(), layout.datedFolders.end(), plan.folder) != layout.datedFolders.end()) {
    if (!replace) {
      plan.refusal = PublishRefusal::FolderExists;
      return plan;
    }
    plan.asideName = std::string(AsidePrefix) + plan.folder + "-" + std::string(tag);
  }
  return plan;
}

namespace {

bool removeTree(FtpConnection& connection, const std::string& folder, int depth) {
  const std::optional<std::string> text = connection.list(folder);
  if (!text) return false;
  bool whole = true;
  for (const ListEntry& entry : parseListing(*text)) {
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = folder + "/" + entry.name;
    if (entry.isFolder) {
      whole = depth > 0 && removeTree(connection, path, depth - 1) && whole;
    } else {
      whole = connection.deleteFile(path) && whole;
    }
  }
  return whole && connection.removeFolder(folder);
}

}  // namespace

bool removeRemoteFolder(FtpConnection& connection, const std::string& folder) {
  return removeTree(connection, folder, 3);
}

}  // namespace kalkulo
