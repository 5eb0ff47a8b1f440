// kalkulo-tool publish, publish-availability and status, run as the staff
// would, against pyftpdlib with a writable account and against Debian's
// vsftpd; what they leave is read back with the client's own code.
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "availability/refresh.h"
#include "platform/crypto.h"
#include "platform/known_servers.h"
#include "platform/signature.h"
#include "platform/text.h"
#include "pricelist/header.h"
#include "pricelist/load.h"
#include "pricelist/remote.h"
#include "support/ftp_server.h"
#include "support/generated_pricelist.h"
#include "support/scripted_ftp_server.h"
#include "support/tcp_forwarder.h"
#include "support/tool_run.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;
using ftptest::ChangeWatch;
using ftptest::folderNames;
using ftptest::FtpServer;
using ftptest::readFile;
using ftptest::ScratchDir;
using ftptest::writeFile;
using tooltest::runTool;
using tooltest::ToolRun;

const std::string KeyHex = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string IvHex = "000102030405060708090a0b0c0d0e0f";

CipherKey testKey() { return {*parseHexBlock(KeyHex), *parseHexBlock(IvHex)}; }

// The demo's earlier price list (tests/data/sample, whose content these
// tests rely on) with the date of its header line.
std::string sampleList(const std::string& date) {
  std::string text = readFile(fs::path(KALKULO_TEST_DATA_DIR) / "sample" / "cenovnik.txt");
  const std::size_t start = text.find(',') + 1;
  return text.replace(start, text.find(',', start) - start, date);
}

std::string sampleAvailability() {
  return readFile(fs::path(KALKULO_TEST_DATA_DIR) / "sample" / "raspolozivost.TXT");
}

enum class Server { Pyftpdlib, Vsftpd };

std::string serverName(const ::testing::TestParamInfo<Server>& info) {
  return info.param == Server::Pyftpdlib ? "pyftpdlib" : "vsftpd";
}

class Publish : public ::testing::TestWithParam<Server> {
 protected:
  void SetUp() override { start(); }

  // slow: uploads go at about 128 KiB a second.
  void start(bool slow = false) {
    server = GetParam() == Server::Pyftpdlib ? FtpServer::writable(root.path(), slow)
                                             : FtpServer::vsftpd(root.path(), slow ? 128 * 1024 : 0);
    ASSERT_TRUE(server.running()) << server.log();
    writeSettings();
  }

  void writeSettings(const std::string& publicKeyHex = "") {
    const FtpEndpoint endpoint = server.endpoint();
    std::string ini = "[ftp]\nhost=127.0.0.1:" + std::to_string(endpoint.port) + "\nuser=" + endpoint.user +
                      "\npassword=" + std::string(endpoint.password.view()) + "\ntls=off\n\n[pricelist]\nkey=" + KeyHex +
                      "\niv=" + IvHex + "\n";
    if (!publicKeyHex.empty()) ini += "publicKey=" + publicKeyHex + "\n";
    ini += "\n[agency]\nwebHost=www.veluna.example\n";
    writeFile(work / "kalkulo.ini", ini);
  }

  // A signing key in the work folder; its public key goes into the settings.
  void useSigningKey() {
    const ToolRun keygen = runTool({"keygen", "agency.pem"}, work.path());
    ASSERT_EQ(keygen.exitCode, 0) << keygen.err;
    writeSettings(keygen.out.substr(0, keygen.out.find('\n')));
  }

  ToolRun tool(std::vector<std::string> args) {
    args.push_back("--config");
    args.push_back((work / "kalkulo.ini").string());
    return runTool(args, work.path());
  }

  // Without asking (--yes), as a script publishes.
  ToolRun publish(const std::string& date, std::vector<std::string> extra = {}) {
    writeFile(work / "cenovnik.txt", sampleList(date));
    std::vector<std::string> args{"publish", "cenovnik.txt", "--yes"};
    args.insert(args.end(), extra.begin(), extra.end());
    return tool(args);
  }

  // A client's first start: the copy it downloads and the outcome of its
  // update check; the list's date when it came.
  struct ClientStart {
    LocalCopy copy = LocalCopy::Missing;
    std::string date;
    UpdateCheck update = UpdateCheck::UpToDate;
    std::string bytes;
  };
  ClientStart clientStart(const std::optional<PublicKey>& publicKey = std::nullopt) {
    ScratchDir local("kalkulo-client");
    ClientStart start;
    FtpEndpoint endpoint = server.endpoint();
    endpoint.tls = FtpTls::Off;
    FtpConnection ftp(endpoint, ftptest::shortLimits());
    if (!connectFtp(ftp)) return start;
    DownloadRules rules;
    rules.cipher = testKey();
    rules.publicKey = publicKey;
    start.copy = ensureLocalPriceList(local.path(), false, ftp, rules).copy;
    if (start.copy != LocalCopy::Downloaded) return start;
    start.bytes = readFile(local / "data.vk");
    LoadRules loadRules;
    loadRules.publicKey = publicKey;
    LoadedPriceList loaded = loadPriceList(local / "data.vk", testKey(), loadRules);
    if (loaded.failure != LoadFailure::None) return start;
    const PriceListHeader header = readHeader(loaded.text);
    start.date = utf16ToUtf8(header.priceListDate);
    start.update =
        checkForUpdates(header, false, endpoint, rules, loaded.file, local / "data.vk", ftptest::shortLimits()).check;
    return start;
  }

  ScratchDir root{"kalkulo-publish-root"};
  ScratchDir work{"kalkulo-publish-work"};
  FtpServer server;
};

TEST_P(Publish, AClientStartTakesThePublishedListAndListsItsOffers) {
  useSigningKey();
  const ToolRun run = publish("15.03.2026", {"--signing-key", "agency.pem"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // Each step is told.
  for (const char* step : {"checked cenovnik.txt", "signed with agency.pem", "uploading data.vk.sig",
                           "uploading data.vk", "renaming kalkulo-publish-15032026-", "checking as a client",
                           "published: clients take folder 15032026"}) {
    EXPECT_NE(run.out.find(step), std::string::npos) << step << "\n" << run.out;
  }
  EXPECT_LT(run.out.find("uploading data.vk.sig"), run.out.find("uploading data.vk ("));
  EXPECT_EQ(folderNames(root.path()), std::vector<std::string>{"15032026"});
  EXPECT_EQ(folderNames(root / "15032026"), (std::vector<std::string>{"data.vk", "data.vk.sig"}));

  const std::string ini = readFile(work / "kalkulo.ini");
  const std::size_t at = ini.find("publicKey=") + 10;
  const ClientStart client = clientStart(parsePublicKey(ini.substr(at, 64)));
  EXPECT_EQ(client.copy, LocalCopy::Downloaded);
  EXPECT_EQ(client.date, "15.03.2026");
  EXPECT_EQ(client.update, UpdateCheck::UpToDate);

  // The window's listing, from the copy the client took.
  writeFile(work / "client.vk", client.bytes);
  const ToolRun quote = runTool({"quote", "client.vk", "--key", KeyHex, "--iv", IvHex}, work.path());
  ASSERT_EQ(quote.exitCode, 0) << quote.err;
  EXPECT_NE(quote.out.find("Vila Olga"), std::string::npos) << quote.out;
}

TEST_P(Publish, AnExistingDateIsReplacedOnlyWhenAskedAndOlderFoldersGoUnlessKept) {
  ASSERT_EQ(publish("01.03.2026").exitCode, 0);
  ASSERT_EQ(publish("15.03.2026", {"--keep-old"}).exitCode, 0);
  EXPECT_EQ(folderNames(root.path()), (std::vector<std::string>{"01032026", "15032026"}));
  const std::string published = readFile(root / "15032026" / "data.vk");

  // Refused before anything changes.
  std::string changed = sampleList("15.03.2026");
  changed.replace(changed.find("rani termin"), 11, "rani period");
  writeFile(work / "cenovnik.txt", changed);
  ToolRun again = tool({"publish", "cenovnik.txt"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("folder 15032026 already exists on the server; give --replace"), std::string::npos)
      << again.err;
  EXPECT_EQ(folderNames(root.path()), (std::vector<std::string>{"01032026", "15032026"}));
  EXPECT_TRUE(readFile(root / "15032026" / "data.vk") == published);

  // A dry run changes nothing either.
  const ToolRun dry = tool({"publish", "cenovnik.txt", "--replace", "--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.out.find("remove 01032026"), std::string::npos) << dry.out;
  EXPECT_EQ(folderNames(root.path()), (std::vector<std::string>{"01032026", "15032026"}));

  again = tool({"publish", "cenovnik.txt", "--replace", "--yes"});
  EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("moving the existing folder 15032026 aside"), std::string::npos) << again.out;
  EXPECT_EQ(folderNames(root.path()), std::vector<std::string>{"15032026"});
  EXPECT_FALSE(readFile(root / "15032026" / "data.vk") == published);
  EXPECT_EQ(clientStart().date, "15.03.2026");

  // An older list than the one clients take is refused.
  const ToolRun older = publish("01.02.2026");
  EXPECT_EQ(older.exitCode, 1);
  EXPECT_NE(older.err.find("the server holds the newer folder 15032026"), std::string::npos) << older.err;
}

TEST_P(Publish, ShowsWhatTheListChangesAndPublishesOnlyWhenTheStaffAgree) {
  const ToolRun first = publish("01.03.2026");
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("the server holds no price list yet: nothing to compare with"), std::string::npos)
      << first.out;
  const std::string published = readFile(root / "01032026" / "data.vk");

  // One price typed with a zero too many.
  std::string text = sampleList("15.03.2026");
  const std::size_t at = text.find("SMA|1|S,610,740,");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 16, "SMA|1|S,610,7400,");
  writeFile(work / "cenovnik.txt", text);
  const std::string line = std::to_string(std::count(text.begin(), text.begin() + at, '\n') + 1);
  const std::string warning = "warning: line " + line +
                              ": Sarti, Vila Marija, studio za 2 osobe (2 beds, SMA|1|S), 24.06-04.07: the price "
                              "grows about tenfold: 740\xe2\x82\xac \xe2\x86\x92 7400\xe2\x82\xac\n";
  const std::vector<std::string> args{"publish", "cenovnik.txt", "--config", (work / "kalkulo.ini").string()};
  const std::string prompt = "Objaviti? [d/N] ";

  // "N" (or anything but "d") leaves the server as it was.
  const ToolRun no = tooltest::runToolOnTerminal(args, work.path(), prompt, "N");
  EXPECT_EQ(no.exitCode, 1) << no.out;
  EXPECT_NE(no.out.find("comparing with the list clients take now, in folder 01032026"), std::string::npos) << no.out;
  EXPECT_NE(no.out.find("2 changed, 0 added, 0 removed; 1 warning\n" + warning + prompt), std::string::npos) << no.out;
  EXPECT_NE(no.out.find("not confirmed; nothing published"), std::string::npos) << no.out;
  EXPECT_EQ(folderNames(root.path()), std::vector<std::string>{"01032026"});
  EXPECT_TRUE(readFile(root / "01032026" / "data.vk") == published);

  // Without a terminal it asks nobody and publishes nothing, unless --yes.
  const ToolRun script = tool({"publish", "cenovnik.txt"});
  EXPECT_EQ(script.exitCode, 1);
  EXPECT_NE(script.out.find(warning), std::string::npos) << script.out;
  EXPECT_NE(script.err.find("there is no terminal to ask on: give --yes"), std::string::npos) << script.err;
  EXPECT_EQ(folderNames(root.path()), std::vector<std::string>{"01032026"});

  // A dry run prints every change and stops.
  const ToolRun dry = tool({"publish", "cenovnik.txt", "--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.out.find("header\n  changed: date 01.03.2026 \xe2\x86\x92 15.03.2026 (line 1)\n"), std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("Sarti, Vila Marija\n  changed: studio za 2 osobe"), std::string::npos) << dry.out;
  EXPECT_EQ(folderNames(root.path()), std::vector<std::string>{"01032026"});

  // "d" publishes.
  const ToolRun yes = tooltest::runToolOnTerminal(args, work.path(), prompt, "d");
  EXPECT_EQ(yes.exitCode, 0) << yes.out;
  EXPECT_NE(yes.out.find("published: clients take folder 15032026"), std::string::npos) << yes.out;
  EXPECT_EQ(clientStart().date, "15.03.2026");
}

TEST_P(Publish, ABadTextOrAMissingSignatureIsRefusedBeforeTheServerIsTouched) {
  writeFile(work / "bad.txt", "datum cenovnika,15.03.2026\r\n");
  ToolRun run = tool({"publish", "bad.txt"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("nothing published"), std::string::npos) << run.err;

  useSigningKey();
  run = publish("15.03.2026");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("give --signing-key"), std::string::npos) << run.err;
  EXPECT_TRUE(folderNames(root.path()).empty());
}

TEST_P(Publish, AConnectionCutDuringTheUploadLeavesNoFolderThatAClientWouldTake) {
  writeFile(root / "raspolozivost.TXT", sampleAvailability());
  ASSERT_EQ(publish("01.03.2026").exitCode, 0);
  const std::string old = readFile(root / "01032026" / "data.vk");
  server.stop();
  start(/*slow=*/true);

  // A list of about 2 MiB: some 16 s at the server's pace.
  std::string text = sampleList("15.03.2026");
  text.erase(text.rfind("grad,"));
  testdata::appendGeneratedAccommodation(text, std::size_t{2} << 20);
  writeFile(work / "big.txt", text);
  auto running = std::async(std::launch::async, [this] { return tool({"publish", "big.txt", "--yes"}); });

  // Cut once part of data.vk has arrived in the staging folder: woken when
  // the folder is made, and then by each write into it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  ChangeWatch watch;
  ASSERT_TRUE(watch.add(root.path(), IN_CREATE));
  std::set<std::string> watched;
  bool arrived = false;
  while (!arrived && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : folderNames(root.path())) {
      if (!name.starts_with("kalkulo-publish-")) continue;
      if (watched.insert(name).second) watch.add(root / name, IN_CREATE | IN_MODIFY);
      // (No data.vk yet gives an error, and a size that is not one.)
      std::error_code ec;
      const std::uintmax_t size = fs::file_size(root / name / "data.vk", ec);
      if (!ec && size > 64 * 1024) arrived = true;
    }
    if (!arrived) {
      watch.wait(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    }
  }
  ASSERT_TRUE(arrived);
  server.stop();
  const ToolRun run = running.get();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("left on the server: folder kalkulo-publish-15032026-"), std::string::npos) << run.err;

  // The clients go on with the list they had.
  start();
  const ClientStart client = clientStart();
  EXPECT_EQ(client.copy, LocalCopy::Downloaded);
  EXPECT_TRUE(client.bytes == old);
  const ToolRun status = tool({"status"});
  EXPECT_EQ(status.exitCode, 0) << status.out << status.err;
  EXPECT_NE(status.out.find("left by an interrupted publish: kalkulo-publish-15032026-"), std::string::npos)
      << status.out;

  // The next publication clears what was left.
  ASSERT_EQ(publish("15.03.2026").exitCode, 0);
  EXPECT_EQ(folderNames(root.path()), (std::vector<std::string>{"15032026", "raspolozivost.TXT"}));
}

// A server that cannot be reached: status names the cause, and prints the
// line that the program writes to its log, without the settings' values.
TEST_P(Publish, StatusNamesARefusedConnectionWithItsDetail) {
  const std::string port = std::to_string(ftptest::closedPort());
  std::string ini = readFile(work / "kalkulo.ini");
  const std::string host = "host=127.0.0.1:" + std::to_string(server.endpoint().port);
  ini.replace(ini.find(host), host.size(), "host=127.0.0.1:" + port);
  writeFile(work / "kalkulo.ini", ini);
  const ToolRun status = tool({"status"});
  EXPECT_EQ(status.exitCode, 1);
  EXPECT_NE(status.out.find("detail: connection test: connect failed (cause connection-refused); libcurl 7: Failed "
                            "to connect to [ftp/host] port " + port),
            std::string::npos)
      << status.out;
  EXPECT_NE(status.err.find("cannot log in: the server '127.0.0.1:" + port + "' refused the connection (nothing "
                            "takes FTP connections on that port, or a firewall refuses them)"),
            std::string::npos)
      << status.err;
}

TEST_P(Publish, ANewAvailabilityFileReachesARunningClientAtItsNextRefresh) {
  FtpEndpoint endpoint = server.endpoint();
  endpoint.tls = FtpTls::Off;
  writeFile(root / "raspolozivost.TXT", sampleAvailability());
  AvailabilityFeed running;  // the client's records between its refreshes
  ASSERT_EQ(refreshAvailability(endpoint, running, ftptest::shortLimits()), RefreshOutcome::Replaced);
  EXPECT_FALSE(isSold(running.records, u"30.05-09.06", u"SOL|1|S"));

  // The unit of the first line is sold now.
  std::string changed = sampleAvailability();
  changed.replace(changed.find('\n') - 1, 1, "0");
  writeFile(work / "new.TXT", changed);
  const ToolRun run = tool({"publish-availability", "new.TXT"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("removing the old file raspolozivost.TXT"), std::string::npos) << run.out;
  const std::vector<std::string> names = folderNames(root.path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].ends_with(".TXT"));
  EXPECT_NE(availabilityStamp(names[0]), availabilityStamp("raspolozivost.TXT"));

  EXPECT_EQ(refreshAvailability(endpoint, running, ftptest::shortLimits()), RefreshOutcome::Replaced);
  EXPECT_TRUE(isSold(running.records, u"30.05-09.06", u"SOL|1|S"));

  // Published again at once: still a stamp of its own.
  ASSERT_EQ(tool({"publish-availability", "new.TXT"}).exitCode, 0);
  EXPECT_NE(availabilityStamp(folderNames(root.path())[0]), availabilityStamp(names[0]));
}

// A careless administrator left an older availability file beside the new
// one: status names both and the one clients read; publishing removes every
// old one.
TEST_P(Publish, SeveralAvailabilityFilesAreNamedAndPublishingRemovesThemAll) {
  writeFile(root / "AVAIL001TXT", sampleAvailability());
  writeFile(root / "raspolozivost.TXT", sampleAvailability());
  fs::last_write_time(root / "AVAIL001TXT", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  const ToolRun status = tool({"status"});
  EXPECT_NE(status.out.find("availability files: 2 on the server: AVAIL001TXT, raspolozivost.TXT (clients read the "
                            "newest, raspolozivost.TXT; publish-availability removes the others)\n"),
            std::string::npos)
      << status.out;
  EXPECT_NE(status.out.find("availability: raspolozivost.TXT, "), std::string::npos) << status.out;

  writeFile(work / "new.TXT", sampleAvailability());
  const ToolRun run = tool({"publish-availability", "new.TXT"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<std::string> names = folderNames(root.path());
  ASSERT_EQ(names.size(), 1u) << names[0];
  EXPECT_TRUE(names[0].ends_with(".TXT"));
}

TEST_P(Publish, AnAvailabilityFileWithUnreadableLinesIsRefusedNamingThem) {
  writeFile(root / "raspolozivost.TXT", sampleAvailability());
  writeFile(work / "new.TXT", "1,SOL,20260530,20260609,1,S,1\n\n2,SOL,2026,x,1,S,ima\n3,SOL,20260619");
  const ToolRun run = tool({"publish-availability", "new.TXT"});
  EXPECT_EQ(run.exitCode, 1);
  for (const char* line : {"line 2: has fewer than 7", "line 3: field 3 does not end in a date",
                           "line 3: field 7 is not a number", "line 4: has no line feed"}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
  }
  EXPECT_EQ(folderNames(root.path()), std::vector<std::string>{"raspolozivost.TXT"});
}

TEST_P(Publish, StatusTellsWhatAClientSees) {
  useSigningKey();
  ASSERT_EQ(publish("01.03.2026", {"--signing-key", "agency.pem"}).exitCode, 0);
  ASSERT_EQ(publish("15.03.2026", {"--signing-key", "agency.pem", "--keep-old"}).exitCode, 0);
  writeFile(root / "raspolozivost.TXT", sampleAvailability());

  ToolRun status = tool({"status"});
  EXPECT_EQ(status.exitCode, 0) << status.out << status.err;
  const std::vector<std::string> lines = {
      "folder: 15032026 (the newest dated folder", "other dated folders: 01032026",
      "signature verified with publicKey", "list date: 15.03.2026",
      "availability: raspolozivost.TXT, " + std::to_string(sampleAvailability().size()) + " bytes, modified ",
      " 189 records for 14 shifts",
      "tls: setting off; plain FTP, not enciphered (the password goes to the server in the clear)\n",
      "a client would work: yes"};
  for (const std::string& line : lines) {
    EXPECT_NE(status.out.find(line), std::string::npos) << line << "\n" << status.out;
  }

  // One byte of the list altered on the server.
  std::string bytes = readFile(root / "15032026" / "data.vk");
  bytes[100] = static_cast<char>(bytes[100] ^ 1);
  writeFile(root / "15032026" / "data.vk", bytes);
  status = tool({"status"});
  EXPECT_EQ(status.exitCode, 1);
  EXPECT_NE(status.out.find("a client would work: no"), std::string::npos) << status.out;
  EXPECT_NE(status.err.find("signature data.vk.sig is missing or does not verify"), std::string::npos) << status.err;
}

// The listing as a client reads it, from a server that sends exactly it:
// status names the lines that are not entries, which clients pass over, and
// calls a listing cut within a line (closed with 226 all the same) unusable.
TEST(StatusListing, NamesTheLinesClientsPassOverAndRefusesACutListing) {
  const std::string text = sampleList("15.03.2026");
  const std::vector<std::uint8_t> cipher =
      encryptCts({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, testKey());
  const std::string folder = "drwxr-xr-x   2 owner    group        4096 Mar 15 10:00 ";
  const std::string file = "-rw-r--r--   1 owner    group          42 Mar 15 10:00 ";
  struct Case {
    const char* label;
    std::string listing;
    int exitCode;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a total line and a name with a line feed",
       "total 8\r\n" + file + "notes\nsecond\x1b[2J.txt\r\n" + folder + "15032026\r\n", 1,
       "listing lines skipped: 2, not entries (clients pass over them): 'total 8', 'second\\x1B[2J.txt'\n"
       "folder: 15032026 (the newest dated folder",
       ""},
      {"cut within a line", folder + "15032026\r\n" + folder + "2004", 1, "",
       "the server's listing ends within a line (cut off, although the server called it complete)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ftptest::ScriptedServer server({c.listing, false, std::string(cipher.begin(), cipher.end())});
    ASSERT_TRUE(server.running());
    ScratchDir work{"kalkulo-status-work"};
    writeFile(work / "kalkulo.ini", "[ftp]\nhost=127.0.0.1:" + std::to_string(server.endpoint().port) +
                                        "\nuser=" + ftptest::TestUser + "\npassword=" + ftptest::TestPassword +
                                        "\ntls=off\n\n[pricelist]\nkey=" + KeyHex + "\niv=" + IvHex +
                                        "\n\n[agency]\nwebHost=www.veluna.example\n");
    const ToolRun status = runTool({"status", "--config", (work / "kalkulo.ini").string()}, work.path());
    EXPECT_EQ(status.exitCode, c.exitCode) << status.out << status.err;
    EXPECT_NE(status.out.find(c.out), std::string::npos) << status.out;
    EXPECT_NE(status.err.find(c.err), std::string::npos) << status.err;
  }
}

// The tool against a self-signed TLS server, reached through one address
// that a man in the middle can point elsewhere: the key is trusted on first
// use and remembered in the file of known servers that the program keeps
// for this settings file (beside it), and another key is refused by every
// command that connects.
class ToolTrust : public ::testing::Test {
 protected:
  void SetUp() override {
    server = FtpServer::serve("127.0.0.1", root.path(), true, certificates.path());
    ASSERT_TRUE(server.running()) << server.log();
    forwarder = std::make_unique<ftptest::TcpForwarder>(server.port());
    ASSERT_TRUE(forwarder->running());
    writeSettings("tls=try");
    // A list and an availability file that a client takes.
    writeFile(work / "cenovnik.txt", sampleList("15.03.2026"));
    writeFile(work / "raspolozivost.TXT", sampleAvailability());
    fs::create_directories(root / "15032026");
    ASSERT_EQ(tool({"encrypt", "cenovnik.txt", (root / "15032026" / "data.vk").string()}).exitCode, 0);
    writeFile(root / "raspolozivost.TXT", sampleAvailability());
  }

  void writeSettings(const std::string& tlsLine) {
    writeFile(work / "kalkulo.ini", "[ftp]\nhost=127.0.0.1:" + std::to_string(forwarder->port()) + "\nuser=" +
                                         ftptest::TestUser + "\npassword=" + ftptest::TestPassword + "\n" + tlsLine +
                                         "\n\n[pricelist]\nkey=" + KeyHex + "\niv=" + IvHex +
                                         "\n\n[agency]\nwebHost=www.veluna.example\n");
  }
  ToolRun tool(std::vector<std::string> args) {
    args.push_back("--config");
    args.push_back((work / "kalkulo.ini").string());
    return runTool(args, work.path());
  }
  std::string serverName() const { return "127.0.0.1:" + std::to_string(forwarder->port()); }
  fs::path knownServers() const { return work / KnownServersFileName; }
  std::string rememberedKey() const {
    const auto servers = readKnownServers(knownServers());
    return servers && servers->contains(serverName()) ? servers->at(serverName()).key : "";
  }
  // The certificate's SHA-256 from the server's log, as "AB:CD:...".
  static std::string fingerprintOf(const FtpServer& tls) {
    std::smatch match;
    const std::string log = tls.log();
    if (!std::regex_search(log, match, std::regex("FINGERPRINT ([0-9a-f]{64})"))) return "";
    std::string text;
    for (std::size_t i = 0; i < 64; i += 2) {
      text += (i == 0 ? "" : ":") + match[1].str().substr(i, 2);
    }
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
  }

  ScratchDir root{"kalkulo-trust-root"};
  ScratchDir work{"kalkulo-trust-work"};
  ScratchDir certificates{"kalkulo-trust-cert"};
  FtpServer server;
  std::unique_ptr<ftptest::TcpForwarder> forwarder;
};

TEST_F(ToolTrust, StatusShowsHowTlsWasTakenAndTheServersCertificateAndKey) {
  const std::string certificate =
      "certificate SHA-256: " + fingerprintOf(server) + " (the form of ftp/tlsFingerprint)\n";
  ToolRun status = tool({"status"});
  ASSERT_EQ(status.exitCode, 0) << status.out << status.err;
  const std::string key = rememberedKey();
  ASSERT_TRUE(key.starts_with("sha256//")) << "remembered on first use: " << key;
  const std::string keyLine = "server key: " + key + " (the form of the file of known servers)\n";
  const struct {
    const char* label;
    std::string tlsLine;
    std::string shown;
  } cases[] = {
      {"first use was remembered: a known server", "tls=try",
       "tls: setting try; TLS, a known server: the certificate does not verify, its key is the one remembered in '" +
           knownServers().string() + "'\n"},
      {"the pinned certificate", "tlsFingerprint=" + fingerprintOf(server),
       "tls: setting tlsFingerprint; TLS, the certificate is the one of ftp/tlsFingerprint\n"},
  };
  EXPECT_NE(status.out.find("tls: setting try; TLS, trusted on first use: the certificate does not verify, its key is "
                            "now remembered in '" + knownServers().string() + "'\n"),
            std::string::npos)
      << status.out;
  EXPECT_NE(status.out.find(certificate + keyLine), std::string::npos) << status.out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeSettings(c.tlsLine);
    status = tool({"status"});
    EXPECT_EQ(status.exitCode, 0) << status.out << status.err;
    EXPECT_NE(status.out.find(c.shown + certificate + keyLine), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("a client would work: yes"), std::string::npos) << status.out;
  }
}

// A file of known servers that cannot be taken: the refusal says what is
// wrong with it and where, instead of calling it another user's file.
TEST_F(ToolTrust, ABadFileOfKnownServersIsNamedWithItsLine) {
  const struct {
    const char* label;
    std::string text;
    std::string said;
  } cases[] = {
      {"a CR before the line end", "# note\n" + serverName() + " verified\r\n",
       "has a line 2 that is not 'host:port verified' or 'host:port sha256//...'"},
      {"two blanks", serverName() + "  verified\n", "has a line 1 that is not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    writeFile(knownServers(), c.text);
    fs::permissions(knownServers(), fs::perms::owner_read | fs::perms::owner_write);
    const ToolRun status = tool({"status"});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_NE(status.err.find("the file of known servers '" + knownServers().string() + "' " + c.said),
              std::string::npos)
        << status.err;
    EXPECT_EQ(status.err.find("must be a regular file"), std::string::npos) << status.err;
  }
}

TEST_F(ToolTrust, AnotherKeyIsRefusedByEveryCommandNamingTheServerAndHowToAcceptIt) {
  ASSERT_EQ(tool({"status"}).exitCode, 0);
  const std::string first = rememberedKey();
  ASSERT_FALSE(first.empty());

  ScratchDir otherCertificate{"kalkulo-trust-cert2"};
  FtpServer other = FtpServer::serve("127.0.0.1", root.path(), true, otherCertificate.path());
  ASSERT_TRUE(other.running()) << other.log();
  forwarder->retarget(other.port());
  const std::string reason =
      "cannot log in: the server '" + serverName() + "' showed another key than the one remembered in '" +
      knownServers().string() +
      "', and its certificate does not verify: someone on the network may be posing as it; the connection was "
      "ended before the password was sent. If the change is expected (the server's administrator can confirm it), "
      "delete the line '" + serverName() + "' from '" + knownServers().string() + "' and run again";

  const ToolRun status = tool({"status"});
  EXPECT_EQ(status.exitCode, 1);
  EXPECT_NE(status.out.find("tls: setting try; refused\ncertificate SHA-256: " + fingerprintOf(other)),
            std::string::npos)
      << status.out;
  EXPECT_EQ(status.out.find(first), std::string::npos) << "the key shown is the new one\n" << status.out;
  EXPECT_EQ(status.err, "kalkulo-tool: " + reason + "\n");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"publish", "cenovnik.txt"},
        std::vector<std::string>{"publish-availability", "raspolozivost.TXT"}}) {
    const ToolRun r = tool(command);
    EXPECT_EQ(r.exitCode, 1) << command[0];
    EXPECT_NE(r.err.find("kalkulo-tool: " + reason + "; nothing published\n"), std::string::npos) << r.err;
  }
  EXPECT_EQ(rememberedKey(), first) << "the remembered key stays";
  EXPECT_EQ(folderNames(root.path()), (std::vector<std::string>{"15032026", "raspolozivost.TXT"}));

  fs::remove(knownServers());  // the staff accept the new key
  EXPECT_EQ(tool({"status"}).exitCode, 0);
  EXPECT_NE(rememberedKey(), first);
}

INSTANTIATE_TEST_SUITE_P(Servers, Publish, ::testing::Values(Server::Pyftpdlib, Server::Vsftpd), serverName);

}  // namespace
}  // namespace kalkulo
