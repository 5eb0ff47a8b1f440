// The program's start-up and window under Xvfb (in kalkulo_screenshot, which
// closes the window once offers are listed), against a local FTP server: it
// downloads the price list, shows its window with the title built from the
// header, lists offers, and ends with exit code 0 when its window is closed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/png_image.h"
#include "app_support.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using apptest::shellQuoted;

TEST(SmokeTest, TheProgramUnderXvfbListsOffersWithItsTitle) {
  ftptest::ScratchDir work("kalkulo-smoke");
  ftptest::ScratchDir root("kalkulo-smoke-server");
  ftptest::FtpServer server = apptest::serveSample(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  ftptest::writeFile(work / "kalkulo.ini",
                     apptest::settingsFileText(server.port(), ftptest::TestUser, ftptest::TestPassword));

  const std::filesystem::path shot = work / "window.png";
  const std::string command = "cd " + shellQuoted(work.path().string()) +
                              " && " + apptest::onDisplay("--size 1280x1024 --seconds 120") + " " +
                              shellQuoted(KALKULO_SCREENSHOT_PROGRAM) + " " + shellQuoted(shot.string()) + " 2>&1";
  const apptest::ShellRun run = apptest::runShell(command);
  const std::string& output = run.output;
  EXPECT_EQ(run.exitCode, 0) << output;

  EXPECT_NE(output.find("kalkulo: title Veluna Kalkulo v2.5c - Datum cenovnika: 15.03.2026 (x64)\n"), std::string::npos)
      << output;
  EXPECT_NE(output.find("kalkulo: screenshot " + shot.string() + "\n"), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::is_regular_file(work / "data.vk"));  // downloaded at the first start

  std::ifstream in(shot, std::ios::binary);
  const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const PngResult image = decodePng(png);
  ASSERT_TRUE(image.image) << image.error;
  EXPECT_EQ(image.image->width, 970u);
  EXPECT_EQ(image.image->height, 600u);
}

// The availability download stalls after its first bytes and the stall limit
// is the program's own (30 s). A key press (space on the focused control)
// must still be answered with a recalculation while the refresh is running;
// the probe (the program with a watcher) then closes the window, and it ends
// at once, exit 0.
TEST(SmokeTest, TheProgramAnswersAKeyPressWhileTheServerStalls) {
  ftptest::ScratchDir work("kalkulo-smoke");
  // The misbehaving server's folder is 20250315: a copy dated 2025.03.15 is current.
  ftptest::writeFile(work / "data.vk",
                     apptest::encipher(apptest::sampleWithHeader("datum cenovnika,2025.03.15,x,2.5c,y,2026,,"),
                                       apptest::testCipherKey()));
  ftptest::FtpServer server = ftptest::FtpServer::misbehaving("stall-data");
  ASSERT_TRUE(server.running()) << server.log();
  ftptest::writeFile(work / "kalkulo.ini",
                     apptest::settingsFileText(server.port(), ftptest::TestUser, ftptest::TestPassword));

  // Under one X display: the program in the background; once it has listed
  // offers during the refresh, a space key every half second until it ends.
  const std::string script =
      "out=$(mktemp); " + shellQuoted(KALKULO_PROBE_PROGRAM) +
      " >\"$out\" 2>&1 & pid=$!; "
      "n=0; until grep -q 'recalculated while refreshing' \"$out\" || [ $n -ge 200 ]; do sleep 0.1; n=$((n+1)); done; "
      "n=0; while kill -0 $pid 2>/dev/null && [ $n -lt 40 ]; do "
      "w=$(xdotool search --name 'Veluna Kalkulo' | head -n 1); "
      "[ -n \"$w\" ] && xdotool windowfocus \"$w\" key --window \"$w\" space; sleep 0.5; n=$((n+1)); done; "
      "wait $pid; code=$?; cat \"$out\"; rm -f \"$out\"; echo \"exit $code\"";
  const std::string command = "cd " + shellQuoted(work.path().string()) +
                              " && " + apptest::onDisplay("--size 1280x1024 --seconds 120") + " sh -c " +
                              shellQuoted(script) + " 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const std::string output = apptest::runShell(command).output;
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_NE(output.find("kalkulo: recalculated while refreshing\nkalkulo: recalculated while refreshing\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("exit 0\n"), std::string::npos) << output;
  EXPECT_LT(elapsed, std::chrono::seconds(25)) << output;  // the stall alone would hold it 30 s
  // (And the window's remembered place, written when it was closed.)
  EXPECT_EQ(ftptest::folderNames(work.path()),
            (std::vector<std::string>{"data.vk", "kalkulo.ini", "window-geometry.txt"}));
}

}  // namespace
}  // namespace kalkulo
