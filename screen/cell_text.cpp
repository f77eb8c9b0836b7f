#include "screen/cell_text.h"

#include "host/cp437.h"
#include "host/utf8_cells.h"

namespace merlox {
namespace {

constexpr size_t kMarkerLength = sizeof kShortenMarker / sizeof kShortenMarker[0] - 1;

// The first `n` cells of the text, less a wide character whose right half lies beyond.
CellText Head(const CellText& text, size_t n) {
  if (n < text.size() && n > 0 && text[n] == host::kWideTail) --n;
  return text.substr(0, n);
}

// The last `n` cells of the text, less the right half of a wide character left of them.
CellText Tail(const CellText& text, size_t n) {
  size_t from = text.size() - n;
  if (from < text.size() && text[from] == host::kWideTail) ++from;
  return text.substr(from);
}

}  // namespace

CellText NameCells(Console& console, const std::string& text) {
  return host::Utf8Cells(text, console.terminal->Utf8());
}

CellText Cp437Cells(const std::string& text) {
  CellText cells;
  cells.reserve(text.size());
  for (unsigned char ch : text) cells += static_cast<char32_t>(host::Cp437CodePoint(ch));
  return cells;
}

CellText FitMiddle(const CellText& text, size_t width) {
  if (text.size() <= width) return text;
  if (width <= kMarkerLength) return Head(text, width);
  const size_t kept = width - kMarkerLength;
  const size_t tail = (kept + 1) / 2;
  return Head(text, kept - tail) + kShortenMarker + Tail(text, tail);
}

CellText FitPath(const CellText& path, size_t width) {
  if (path.size() <= width) return path;
  if (width <= kMarkerLength) return Tail(path, width);
  const bool drive = path.size() >= 3 && path[1] == U':' && path[2] == U'\\';
  const size_t head = drive && width > kMarkerLength + 3 ? 3 : 0;
  return path.substr(0, head) + kShortenMarker + Tail(path, width - head - kMarkerLength);
}

}  // namespace merlox
