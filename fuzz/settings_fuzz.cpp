// libFuzzer entry point; the work is in tests/support/fuzz_harness.h. The settings files lie in
// a private temporary folder, removed when the fuzzer ends normally.
#include <stdlib.h>

#include "support/fuzz_harness.h"

namespace {

struct SettingsFolder {
  std::filesystem::path dir;
  SettingsFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalkulo-fuzz-settings-XXXXXX").string();
    kalkulo::fuzz::require(::mkdtemp(pattern.data()) != nullptr);
    dir = pattern;
  }
  ~SettingsFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SettingsFolder folder;
  kalkulo::fuzz::settingsInput(std::string_view(reinterpret_cast<const char*>(data), size), folder.dir);
  return 0;
}
