// kalkulo-tool quote, run as a program on plain price lists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string Tool = KALKULO_BINARY_DIR "/tools/kalkulo-tool/kalkulo-tool";
const std::string Fixture = KALKULO_TEST_DATA_DIR "/offers/quote.txt";
const std::string FixtureAvailability = KALKULO_TEST_DATA_DIR "/offers/availability.TXT";
const std::string Sample = KALKULO_ASSETS_DIR "/sample/cenovnik.txt";
const std::string SampleAvailability = KALKULO_ASSETS_DIR "/sample/raspolozivost.TXT";

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs kalkulo-tool quote with args (no shell), stdout and stderr into files.
ToolRun quote(std::vector<std::string> args) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kalkulo-quote-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string outFile = (dir / "stdout").string();
  const std::string errFile = (dir / "stderr").string();
  args.insert(args.begin(), {Tool, "quote"});
  std::vector<char*> argv;
  for (std::string& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ToolRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, Tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      run.exitCode = WEXITSTATUS(status);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = readFile(outFile);
  run.err = readFile(errFile);
  std::filesystem::remove_all(dir);
  return run;
}

TEST(ToolQuote, StartUpSelectionWithSoldUnits) {
  // Default selection: resort Sarti, all houses, the first shift of July
  // (the first month with more than one shift), two adults, own transport.
  const ToolRun run = quote({Fixture, "--plain", "--availability", FixtureAvailability});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "(prodato) Smeštaj (studio) u kući Vila A košta: 420€ [sold]\n"
            "  Rani booking popust je 10%. Konačna cena: 378€ [sold]\n"
            "    uplata do 31.03. [sold]\n"
            "(na upit) Smeštaj (studio) u kući Vila B košta: 380€\n"
            "  Taksa nije uključena\n");
  EXPECT_EQ(run.err, "");
}

TEST(ToolQuote, JsonByBus) {
  // The availability file marks the unit sold for this shift only after a
  // zero byte, where reading stops.
  const ToolRun run =
      quote({Fixture, "--plain", "--bus", "--shift", "04.07-14.07", "--house", "Vila A", "--json", "--availability",
             FixtureAvailability});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "[\n"
            "  {\n"
            "    \"depth\": 0,\n"
            "    \"text\": \" Smeštaj (studio) u kući Vila A, sa prevozom košta: 690€\",\n"
            "    \"sold\": false\n"
            "  },\n"
            "  {\n"
            "    \"depth\": 1,\n"
            "    \"text\": \"Autobus popust je 10% po osobi. Konačna cena: 630€\",\n"
            "    \"sold\": false\n"
            "  },\n"
            "  {\n"
            "    \"depth\": 2,\n"
            "    \"text\": \"po osobi\",\n"
            "    \"sold\": false\n"
            "  }\n"
            "]\n");
}

TEST(ToolQuote, PartyAndDeparture) {
  const ToolRun run = quote({Fixture, "--plain", "--adults", "1", "--children-under-6", "1", "--bus", "--departure",
                             "Novi Sad", "--shift", "04.07-14.07", "--house", "Vila B"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "(na upit) Smeštaj (studio) u kući Vila B, sa prevozom košta: 640€\n"
            "  Autobus popust je 5% po osobi. Konačna cena: 612€\n"
            "    po osobi\n");
}

TEST(ToolQuote, NothingFitsGivesTheAdviceLines) {
  const std::string advice =
      "U ponudi ne postoji smeštaj za uneti broj putnika.\n"
      "Promenite izabranu kuću ili povećajte broj putnika radi izlistavanja ponuda za smeštaj veće strukture.\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {Fixture, "--plain", "--adults", "3"},
           {Fixture, "--plain", "--shift", "bilo šta"},
           {Fixture, "--plain", "--resort", "Nigde"},
       }) {
    const ToolRun run = quote(args);
    EXPECT_EQ(run.exitCode, 0) << args.back();
    EXPECT_EQ(run.out, advice) << args.back();
  }
}

TEST(ToolQuote, SampleSoldUnitByBus) {
  const ToolRun run =
      quote({Sample, "--plain", "--shift", "09.06-19.06", "--bus", "--availability", SampleAvailability});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "(prodato) Smeštaj (studio za 2 osobe) u kući Vila Olga, sa prevozom košta: 520€ [sold]\n");
}

TEST(ToolQuote, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {Fixture, "--plain", "--adults", "0"},
           {Fixture, "--plain", "--adults", "7"},
           {Fixture, "--plain", "--adults", "dva"},
           {Fixture, "--plain", "--children-6-12", "4"},
           {Fixture, "--plain", "--children-under-6", "-1"},
           {Fixture, "--plain", "--no-such-option"},
           {"--plain"},
       }) {
    const ToolRun run = quote(args);
    EXPECT_EQ(run.exitCode, 2) << args.back();
    EXPECT_EQ(run.out, "") << args.back();
    EXPECT_NE(run.err, "") << args.back();
  }
}

TEST(ToolQuote, BadInput) {
  const ToolRun missing = quote({KALKULO_TEST_DATA_DIR "/offers/no-such-file.txt", "--plain"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no-such-file.txt"), std::string::npos) << missing.err;
  const ToolRun noAvailability =
      quote({Fixture, "--plain", "--availability", KALKULO_TEST_DATA_DIR "/offers/no-such-file.TXT"});
  EXPECT_EQ(noAvailability.exitCode, 1);
  EXPECT_EQ(noAvailability.out, "");
  EXPECT_NE(noAvailability.err.find("no-such-file.TXT"), std::string::npos) << noAvailability.err;
}

}  // namespace
