// Replays every input in tests/data/fuzz-regressions/TARGET/ (inputs that once
// made a fuzz target crash, hang or trip a sanitizer), the fuzz seeds and the
// sample data through the same code as the fuzz targets (tests/support/fuzz_harness.h).
// Under the sanitizer build a relapse is reported as it was found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fuzz_harness.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

const fs::path RepoDir = fs::path(KALKULO_TEST_DATA_DIR).parent_path().parent_path();
const fs::path RegressionDir = fs::path(KALKULO_TEST_DATA_DIR) / "fuzz-regressions";

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Target {
  const char* name;
  std::vector<fs::path> extraSeeds;  // sample data and fixtures
};

class FuzzRegression : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegression, EverySavedInputAndSeedRunsCleanly) {
  const Target& target = GetParam();
  std::vector<fs::path> inputs = filesIn(RegressionDir / target.name);
  const std::size_t findings = inputs.size();
  for (const fs::path& seed : filesIn(RepoDir / "fuzz" / "seeds" / target.name)) inputs.push_back(seed);
  for (const fs::path& seed : target.extraSeeds) inputs.push_back(seed);
  ASSERT_FALSE(inputs.empty()) << "no input for " << target.name;

  ftptest::ScratchDir scratch("kalkulo-fuzz-regression");
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    const std::string bytes = ftptest::readFile(input);
    const std::string_view name = target.name;
    if (name == "pricelist") fuzz::priceListInput(bytes);
    else if (name == "availability") fuzz::availabilityInput(bytes);
    else if (name == "listing") fuzz::listingInput(bytes);
    else if (name == "settings") fuzz::settingsInput(bytes, scratch.path());
    else if (name == "decode") fuzz::decodeInput(bytes);
    else FAIL() << "unknown target " << name;
  }
  // The settings target removes each file it wrote.
  EXPECT_TRUE(ftptest::folderNames(scratch.path()).empty());
  RecordProperty("findings", static_cast<int>(findings));
}

const fs::path Sample = RepoDir / "assets" / "sample";
const fs::path EarlierSample = fs::path(KALKULO_TEST_DATA_DIR) / "sample";
const fs::path PriceLists = fs::path(KALKULO_TEST_DATA_DIR) / "pricelist";

INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzRegression,
    ::testing::Values(Target{"pricelist", {Sample / "cenovnik.txt", EarlierSample / "cenovnik.txt",
                                           PriceLists / "small.txt", PriceLists / "broken.txt"}},
                      Target{"availability", {Sample / "raspolozivost.TXT", EarlierSample / "raspolozivost.TXT"}},
                      Target{"listing", {}},
                      Target{"settings", {}},
                      Target{"decode", {Sample / "cenovnik.txt", PriceLists / "small.txt"}}),
    [](const ::testing::TestParamInfo<Target>& target) { return std::string(target.param.name); });

}  // namespace
}  // namespace kalkulo
