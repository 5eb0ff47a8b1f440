// What assistive technology sees: the real program under Xvfb with its own
// D-Bus session, read through AT-SPI by tests/app/atspi_names.py (Debian's
// at-spi2-core and python3-pyatspi), which also opens the comparison through
// AT-SPI and reads its table, chart and bars.
#include <gtest/gtest.h>

#include <string>

#include "app_support.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using apptest::shellQuoted;

TEST(AccessibilityTest, AssistiveTechnologyReadsEveryControlByItsName) {
  ftptest::ScratchDir work("kalkulo-atspi");
  ftptest::ScratchDir root("kalkulo-atspi-server");
  ftptest::FtpServer server = apptest::serveSample(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  ftptest::writeFile(work / "kalkulo.ini",
                     apptest::settingsFileText(server.port(), ftptest::TestUser, ftptest::TestPassword));

  // One X display and one D-Bus session (the accessibility bus starts from
  // it); the program in the background, the reader in the foreground.
  const std::string script =
      "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 " + shellQuoted(KALKULO_PROGRAM) +
      " >kalkulo.log 2>&1 & pid=$!; "
      "/usr/bin/python3 " + shellQuoted(KALKULO_ATSPI_SCRIPT) + " kalkulo; code=$?; "
      "kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit $code";
  const std::string command = "cd " + shellQuoted(work.path().string()) +
                              " && " + apptest::onDisplay("--size 1920x1080 --seconds 150 --dbus") + " sh -c " +
                              shellQuoted(script) + " 2>&1";
  const apptest::ShellRun run = apptest::runShell(command);
  const std::string& output = run.output;
  EXPECT_EQ(run.exitCode, 0) << output;
  EXPECT_EQ(output.find("missing "), std::string::npos) << output;
  for (const char* name : {"combo box Odrasli", "combo box Deca od 6 do 12", "combo box Deca do 6", "combo box Mesto polaska",
                           "combo box Letovalište", "combo box Kuća", "combo box Mesec", "combo box Smena",
                           "tree Ponude", "columns Ponuda, Cena", "logo Veluna", "button Uporedi smene",
                           "chart Najniža cena po smeni", "table Smene i najniže cene",
                           "bars with their shift and price", "cheapest bar told in words", "toggle Vid prevoza",
                           "transport Sopstveni, not pressed", "transport Autobusom, pressed"}) {
    EXPECT_NE(output.find(std::string("ok ") + name), std::string::npos) << name << "\n" << output;
  }
  EXPECT_NE(output.find("done\n"), std::string::npos) << output;
}

}  // namespace
}  // namespace kalkulo
