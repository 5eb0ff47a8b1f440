// The technical log: bounded, rotated once, and never a setting's value.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/ftp_server.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Log, LinesCarryTheTimeAndStayOnOneLine) {
  ftptest::ScratchDir dir{"kalkulo-log"};
  ASSERT_TRUE(appendLog(dir.path(), {"first", "two\nlines"}));
  const std::string text = contentOf(dir / LogFileName);
  // 2026-04-20T08:15:00Z first
  ASSERT_EQ(text.size(), 2 * 21 + 6 + 10) << text;
  EXPECT_EQ(text.substr(20, 7), " first\n");
  EXPECT_EQ(text.substr(10, 1), "T");
  EXPECT_EQ(text.substr(19, 1), "Z");
  EXPECT_EQ(text.substr(47), " two lines\n");
}

// A line that would pass the bound moves the log to kalkulo.log.1 (the one
// before goes), so both files together never hold much more than twice the
// bound.
TEST(Log, IsBoundedAndRotatedOnce) {
  ftptest::ScratchDir dir{"kalkulo-log"};
  const std::string line(40, 'x');  // 63 bytes with the time and the digit: three fit
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(appendLog(dir.path(), {line + std::to_string(i)}, 200));
  EXPECT_LE(fs::file_size(dir / LogFileName), 200u);
  EXPECT_LE(fs::file_size(dir / OldLogFileName), 200u);
  EXPECT_NE(contentOf(dir / LogFileName).find(line + "9"), std::string::npos);
  EXPECT_NE(contentOf(dir / OldLogFileName).find(line + "8"), std::string::npos);
  EXPECT_EQ(contentOf(dir / OldLogFileName).find(line + "5"), std::string::npos) << "rotated once, not kept";
  EXPECT_FALSE(fs::exists(dir / "kalkulo.log.2"));
}

TEST(Log, AFailureLineNamesTheSettingsNotTheirValues) {
  const FtpEndpoint endpoint{"ftp.veluna.example", 2121, "agent007", "pa55word"};
  const FtpFailure failure{FtpError::Connect, FtpCause::HostNotFound, 6,
                           "Could not resolve host: ftp.veluna.example", "530 agent007 pa55word refused"};
  const std::string line = ftpFailureLogLine("connection test", failure, endpoint);
  EXPECT_EQ(line,
            "connection test: connect failed (cause host-not-found); libcurl 6: Could not resolve host: [ftp/host]; "
            "server's last reply: 530 [ftp/user] [ftp/password] refused");
  EXPECT_EQ(ftpFailureLogLine("listing", FtpFailure{FtpError::TooLarge}, endpoint),
            "listing: too-large failed (cause none); server's last reply: none");
}

}  // namespace
}  // namespace kalkulo
