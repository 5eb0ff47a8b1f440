#include "app/window_geometry.h"

#include <charconv>
#include <cstdlib>

#include "platform/files.h"

namespace kalkulo {

namespace {

constexpr int Largest = 100000;
constexpr std::size_t MaxFileBytes = 4096;

// The next space-separated word of text, which loses it.
std::string_view nextWord(std::string_view& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    text = {};
    return {};
  }
  text.remove_prefix(start);
  const std::size_t end = std::min(text.find(' '), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

std::optional<int> number(std::string_view word, int least) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value < least || value > Largest) return {};
  return value;
}

}  // namespace

std::string windowGeometryText(const WindowGeometry& g) {
  return "# Kalkulo's main window: its client area (left, top, width, height) and whether it was maximised.\n"
         "window " +
         std::to_string(g.normal.x()) + ' ' + std::to_string(g.normal.y()) + ' ' + std::to_string(g.normal.width()) +
         ' ' + std::to_string(g.normal.height()) + (g.maximised ? " maximised" : "") + '\n';
}

std::optional<WindowGeometry> readWindowGeometryText(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (nextWord(line) != "window") continue;
    const auto left = number(nextWord(line), -Largest);
    const auto top = number(nextWord(line), -Largest);
    const auto width = number(nextWord(line), 1);
    const auto height = number(nextWord(line), 1);
    const std::string_view state = nextWord(line);
    if (!left || !top || !width || !height || !nextWord(line).empty()) return {};
    if (!state.empty() && state != "maximised") return {};
    return WindowGeometry{QRect(*left, *top, *width, *height), state == "maximised"};
  }
  return {};
}

std::optional<WindowGeometry> loadWindowGeometry(const std::filesystem::path& file) {
  std::string bytes;
  if (readRegularFile(file, MaxFileBytes, bytes) != FileError::None) return {};
  return readWindowGeometryText(bytes);
}

bool saveWindowGeometry(const std::filesystem::path& file, const WindowGeometry& geometry) {
  PartFile part;
  return part.create(file) && part.write(windowGeometryText(geometry)) && part.place(true) == PartFile::Placed::Done;
}

bool fitsScreens(const QRect& normal, QSize minimum, const QList<QRect>& available, int titleBar) {
  if (normal.width() < minimum.width() || normal.height() < minimum.height()) return false;
  const QRect framed = normal.adjusted(0, -titleBar, 0, 0);
  for (const QRect& area : available) {
    if (area.contains(framed)) return true;
  }
  return false;
}

}  // namespace kalkulo
