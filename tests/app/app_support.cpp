/*
 * Supplies the window tests with their surroundings: one Qt application per process, sample data
 * read from disk, a filled window, an answerer of message boxes, a served folder and shell
 * commands. The served price list and the settings file take key and iv from the same two hex
 * texts, so a program started with those settings can decipher what the server hands out. An
 * offscreen screen has to be chosen before anything here creates the application, which also
 * happens inside FilledWindow and MessageAnswerer.
 */
#include "app_support.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/text.h"
#include "pricelist/build.h"

namespace kalkulo::apptest {

QApplication& qtApp() {
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "kalkulo-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* created = new QApplication(argc, argv);
    // Otherwise closing one test's window could end the event loop that a later step still needs.
    created->setQuitOnLastWindowClosed(false);
    return created;
  }();
  return *app;
}

bool useOffscreenScreen(const char* name) {
  const std::string platform =
      std::string("offscreen:configfile=") + KALKULO_TEST_DATA_DIR + "/app/" + name + ".json";
  // Qt reads this variable while QApplication is constructed; setting it later has no effect.
  qputenv("QT_QPA_PLATFORM", platform.c_str());
  return true;
}

namespace {

// tests/data/sample: the demo's earlier, smaller season, whose content the
// tests rely on.
std::string readAsset(const char* name) {
  // Binary mode keeps the line ends exactly as stored.
  std::ifstream in(std::filesystem::path(KALKULO_TEST_DATA_DIR) / "sample" / name, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("missing sample file ") + name);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::string samplePriceListText() { return readAsset("cenovnik.txt"); }
std::string sampleAvailabilityText() { return readAsset("raspolozivost.TXT"); }

PriceList samplePriceList() {
  const std::u16string text = utf8ToUtf16(samplePriceListText());
  PriceList list = buildPriceList(text);
  list.priceListYear = 2026;
  return list;
}

std::u16string q16(const QString& text) {
  // size() counts UTF-16 units, as the view does, so surrogate pairs and embedded nulls survive.
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

FilledWindow::FilledWindow(const PriceList& list, bool show) {
  qtApp();
  fonts = loadFonts();
  window = std::make_unique<MainWindow>(fonts, WindowLeft, WindowTop, ClientWidth, ClientHeight);
  window->setInitialControlStates(selection);
  if (show) window->show();
  fillStartupSelectors(*window, list);
}

MessageAnswerer::MessageAnswerer() {
  qtApp();
  connect(&timer_, &QTimer::timeout, this, &MessageAnswerer::poll);
  // A modal box runs its own event loop, in which this timer still fires, so a box that blocks its
  // caller gets answered too.
  timer_.start(20);
}

void MessageAnswerer::poll() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    // A box already closed but not yet destroyed is hidden, and so is not recorded twice.
    if (!box || !box->isVisible()) continue;
    Message message;
    message.caption = box->windowTitle();
    message.text = box->text();
    message.icon = box->icon();
    message.format = box->textFormat();
    message.buttonCount = static_cast<int>(box->buttons().size());
    message.modal = box->isModal();
    for (QWidget* other : QApplication::topLevelWidgets()) {
      if (other->objectName() == QLatin1String("mainWindow") && other->isVisible()) message.windowVisible = true;
    }
    // Recorded before the click, which lets the box's owner continue and perhaps destroy it.
    messages.push_back(message);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      box->reject();  // not a box of ours; the test then fails on its record
    }
  }
}

CipherKey testCipherKey() {
  CipherKey key;
  // The result is dereferenced unchecked, so both hex texts must stay parseable: 32 digits for 16
  // bytes.
  key.key = *parseHexBlock(testKeyHex());
  key.iv = *parseHexBlock(testIvHex());
  return key;
}

std::string testKeyHex() { return "3c4fe1b2a7d90e6158c3b4a2f10e7d96"; }
std::string testIvHex() { return "a1b2c3d4e5f60718293a4b5c6d7e8f90"; }

std::string encipher(std::string_view plainText, const CipherKey& key) {
  const auto bytes = encryptCts(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plainText.data()), plainText.size()), key);
  return std::string(bytes.begin(), bytes.end());
}

ftptest::FtpServer serveSample(const std::filesystem::path& root) {
  ftptest::writeFile(root / "15032026" / "data.vk", encipher(samplePriceListText(), testCipherKey()));
  ftptest::writeFile(root / "raspolozivost.TXT", sampleAvailabilityText());
  return ftptest::FtpServer::pyftpdlib(root);
}

std::string settingsFileText(std::uint16_t port, const std::string& user, const std::string& password,
                             const std::string& webHost) {
  std::ostringstream ini;
  ini << "[ftp]\nhost=127.0.0.1:" << port << "\nuser=" << user << "\npassword=" << password << "\n\n"
      << "[pricelist]\nkey=" << testKeyHex() << "\niv=" << testIvHex() << "\n\n"
      << "[agency]\nwebHost=" << webHost << "\n";
  return ini.str();
}

std::string sampleWithHeader(std::string_view headerLine) {
  const std::string text = samplePriceListText();
  // The header line is replaced up to its line end, which stays as it was.
  const std::size_t end = text.find_first_of("\r\n");
  std::string result(headerLine);
  // With header "X", "A\r\nB" becomes "X\r\nB"; a text without a line end becomes just "X".
  result += text.substr(end == std::string::npos ? text.size() : end);
  return result;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string onDisplay(const std::string& options) {
  // The options stay unquoted so that the shell splits them into separate words.
  return shellQuoted(KALKULO_ON_DISPLAY) + " " + options + " --";
}

ShellRun runShell(const std::string& command) {
  ShellRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  // Output is read to its end first, so the command cannot block on a full pipe while pclose waits
  // for it.
  const int status = pclose(pipe);
  // A command killed by a signal has no exit status and leaves -1.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

bool passMarker(int afterMs) {
  // Shared: the marker may outlive a wait that ends in a hang.
  auto fired = std::make_shared<bool>(false);
  QTimer::singleShot(afterMs, Qt::PreciseTimer, qApp, [fired] { *fired = true; });
  // The extra 30 seconds only bound a hang; normally the wait ends soon after the marker fires.
  return QTest::qWaitFor([&] { return *fired; }, afterMs + 30000);
}

}  // namespace kalkulo::apptest
