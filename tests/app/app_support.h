// Shared helpers of the window's tests: the Qt application, the sample price
// list, a window filled as at start-up, and an answerer of message boxes.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/event_loop.h"
#include "app/fonts.h"
#include "app/main_window.h"
#include "platform/crypto.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"
#include "support/ftp_server.h"

namespace kalkulo::apptest {

// The process's QApplication (created on first use, never quits on its own).
QApplication& qtApp();

// Gives the offscreen platform the screen of tests/data/app/<name>.json
// (e.g. "screen-1024x768"); must run before qtApp() is first called, so a
// test file calls it while static objects are made. Returns true.
bool useOffscreenScreen(const char* name);

// assets/sample/cenovnik.txt as UTF-8, and the model built from it.
std::string samplePriceListText();
PriceList samplePriceList();
std::string sampleAvailabilityText();

// The text as UTF-16 / a QString as UTF-16.
std::u16string q16(const QString& text);

// A window built and filled as at start-up (initial states, selectors from
// the sample price list), not shown unless asked.
struct FilledWindow {
  explicit FilledWindow(const PriceList& list, bool show = true);
  Fonts fonts;
  SelectionState selection;
  std::unique_ptr<MainWindow> window;
};

struct Message {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  int buttonCount = 0;
  bool modal = false;
  bool windowVisible = false;  // mainWindow was shown when the box appeared
};

// Answers every message box that appears by clicking its OK button, and
// records what it showed.
class MessageAnswerer : public QObject {
  Q_OBJECT
 public:
  MessageAnswerer();
  std::vector<Message> messages;

 private:
  void poll();
  QTimer timer_;
};

// A cipher key for tests and the settings file that names it.
CipherKey testCipherKey();
std::string testKeyHex();
std::string testIvHex();
// Enciphers a price-list text as the agency's tool does.
std::string encipher(std::string_view plainText, const CipherKey& key);
// kalkulo.ini for a server on 127.0.0.1:port.
std::string settingsFileText(std::uint16_t port, const std::string& user, const std::string& password,
                             const std::string& webHost = "www.veluna.example");

// pyftpdlib serving root, filled with the sample price list (enciphered with
// the test key, in the folder 15032026 of its date) and the sample
// availability file.
ftptest::FtpServer serveSample(const std::filesystem::path& root);

// The sample price list with its first line replaced.
std::string sampleWithHeader(std::string_view headerLine);

// Proves that nothing happened without waiting a fixed time: arms a marker
// timer of afterMs (as precise as the window's timers) behind every timer
// already armed and every event already posted, and handles events until it
// has fired. A timer armed before it for at most afterMs has fired by then,
// and every event posted before it has been handled, however busy the
// machine. False only when the marker never fired (a hang).
[[nodiscard]] bool passMarker(int afterMs = 0);

// A text as one word of a shell command, in single quotes.
std::string shellQuoted(const std::string& text);

// A shell command's output (standard output; add 2>&1 for both) and how it
// ended: exitCode is -1 when it did not exit normally.
struct ShellRun {
  std::string output;
  int exitCode = -1;
};
ShellRun runShell(const std::string& command);

// The start of a shell command that runs the words after it on an X display
// of its own: tests/app/on_display with options (such as "--size 1024x768
// --window-manager"), then "--".
std::string onDisplay(const std::string& options);

}  // namespace kalkulo::apptest
