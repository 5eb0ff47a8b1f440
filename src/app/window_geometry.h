// The main window's size, place and maximised state, remembered per user in
// the data folder (the file WindowGeometryFileName) from one run to the
// next, and restored only where it fits the screens of the new run.
#pragma once

#include <QList>
#include <QRect>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kalkulo {

inline constexpr const char* WindowGeometryFileName = "window-geometry.txt";

struct WindowGeometry {
  QRect normal;  // the client area when not maximised, in screen pixels
  bool maximised = false;
  bool operator==(const WindowGeometry&) const = default;
};

// The file's text: a comment, then "window LEFT TOP WIDTH HEIGHT", followed
// by " maximised" when it was.
std::string windowGeometryText(const WindowGeometry& geometry);
// The geometry of such a text; nothing when it holds no sound window line
// (sizes of 1 to 100000 pixels, places within 100000 of the origin).
std::optional<WindowGeometry> readWindowGeometryText(std::string_view text);

// Reads the file (nothing when it is missing, too large or unsound), and
// writes it atomically (false when it could not be written).
std::optional<WindowGeometry> loadWindowGeometry(const std::filesystem::path& file);
bool saveWindowGeometry(const std::filesystem::path& file, const WindowGeometry& geometry);

// Whether a remembered client area fits the screens now (their available
// areas): it is at least minimum and lies wholly inside one of them, with
// room above it for a title bar (titleBar pixels).
bool fitsScreens(const QRect& normal, QSize minimum, const QList<QRect>& available, int titleBar);

}  // namespace kalkulo
