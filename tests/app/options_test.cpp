// The program's own options, run on the built binary without a display:
// --version and --help answer and end; anything unknown is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace kalkulo {
namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

// QT_QPA_PLATFORM=offscreen comes from the test's environment: an unknown
// option is only found after Qt has taken its own.
ProgramRun runProgram(const std::string& args) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 '" KALKULO_PROGRAM "' " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ProgramRun run;
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(OptionsTest, VersionPrintsTheVersionWithoutADisplay) {
  const ProgramRun run = runProgram("--version");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "kalkulo 2.5c\n");
}

TEST(OptionsTest, HelpNamesTheOptionsAndWhereTheSettingsAre) {
  const ProgramRun run = runProgram("--help");
  EXPECT_EQ(run.exitCode, 0);
  for (const char* word : {"--config FILE", "--version", "$XDG_CONFIG_HOME/kalkulo/kalkulo.ini", "~/.local/share"}) {
    EXPECT_NE(run.output.find(word), std::string::npos) << word << "\n" << run.output;
  }
}

TEST(OptionsTest, UnknownOptionsAndArgumentsAreRefused) {
  for (const char* args : {"--bogus", "-platform offscreen --bogus", "price.vk", "--config"}) {
    SCOPED_TRACE(args);
    const ProgramRun run = runProgram(args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
  }
  EXPECT_NE(runProgram("-platform offscreen --bogus").output.find("unknown option or argument '--bogus'"),
            std::string::npos);
}

}  // namespace
}  // namespace kalkulo
