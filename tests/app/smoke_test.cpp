// The program's start-up and window under Xvfb (in kalkulo_screenshot, which
// closes the window once offers are listed), against a local FTP server: it
// downloads the price list, shows its window with the title built from the
// header, lists offers, and ends with exit code 0 when its window is closed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/png_image.h"
#include "app_support.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

TEST(SmokeTest, TheProgramUnderXvfbListsOffersWithItsTitle) {
  ftptest::ScratchDir work("kalkulo-smoke");
  ftptest::ScratchDir root("kalkulo-smoke-server");
  ftptest::FtpServer server = apptest::serveSample(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  ftptest::writeFile(work / "kalkulo.ini",
                     apptest::settingsFileText(server.port(), ftptest::TestUser, ftptest::TestPassword));

  const std::filesystem::path shot = work / "window.png";
  const std::string command = "cd " + quoted(work.path().string()) +
                              " && env -u QT_QPA_PLATFORM timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' " +
                              quoted(KALKULO_SCREENSHOT_PROGRAM) + " " + quoted(shot.string()) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;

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

}  // namespace
}  // namespace kalkulo
