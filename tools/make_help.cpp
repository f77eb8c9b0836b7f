// Builds the help screen image MX.HLP from its readable source:
//   make_help SCREEN_TEXT COLOUR_MAP OUTPUT
// SCREEN_TEXT is UTF-8, exactly 25 lines of exactly 80 characters, each character one
// that code page 437 has (space to "~" and the glyphs of bytes 128 to 255).
// COLOUR_MAP holds "# ..." comments, legend lines "= L HH" (letter L stands for the
// attribute byte HH, hexadecimal) and then 25 lines of 80 letters, one per cell.
// OUTPUT gets the 7-byte image header (FD, segment B800, offset 0, length 4000), then
// for each cell its character byte and its attribute byte, rows from the top.
// Any fault in the source stops the build with a message naming the line.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;

// The Unicode glyphs of code page 437 bytes 128 to 255.
const uint16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  std::cerr << file << ":" << line << ": " << what << "\n";
  std::exit(1);
}

// Decodes one UTF-8 line into code points; false on a malformed sequence.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* points) {
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2
              : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0) return false;
    uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= text.size()) return false;
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 2) return false;
      point = (point << 6) | (next & 0x3F);
    }
    points->push_back(point);
    i += extra + 1;
  }
  return true;
}

// The code page 437 byte of a glyph, or -1.
int Cp437Of(uint32_t point) {
  if (point >= 0x20 && point < 0x7F) return static_cast<int>(point);
  for (int b = 0; b < 128; ++b) {
    if (kUpperHalf[b] == point) return 128 + b;
  }
  return -1;
}

std::vector<std::string> ReadLines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file, 0, "cannot be read");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_help SCREEN_TEXT COLOUR_MAP OUTPUT\n";
    return 2;
  }
  const std::string textFile = argv[1], mapFile = argv[2], outFile = argv[3];

  std::vector<std::string> text = ReadLines(textFile);
  if (text.size() != kRows) Fail(textFile, 0, "needs exactly 25 lines");
  std::vector<uint8_t> chars;
  for (int row = 0; row < kRows; ++row) {
    std::vector<uint32_t> points;
    if (!DecodeUtf8(text[row], &points)) Fail(textFile, row + 1, "is not UTF-8");
    if (points.size() != kCols) {
      Fail(textFile, row + 1, "has " + std::to_string(points.size()) + " characters, not 80");
    }
    for (uint32_t point : points) {
      int byte = Cp437Of(point);
      if (byte < 0) Fail(textFile, row + 1, "has a character code page 437 lacks");
      chars.push_back(static_cast<uint8_t>(byte));
    }
  }

  std::map<char, uint8_t> legend;
  std::vector<std::string> map;
  std::vector<std::string> mapLines = ReadLines(mapFile);
  for (size_t i = 0; i < mapLines.size(); ++i) {
    const std::string& line = mapLines[i];
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '=') {
      std::istringstream fields(line.substr(1));
      std::string letter, hex;
      fields >> letter >> hex;
      if (letter.size() != 1 || hex.size() != 2) Fail(mapFile, i + 1, "bad legend line");
      legend[letter[0]] = static_cast<uint8_t>(std::stoul(hex, nullptr, 16));
      continue;
    }
    if (line.size() != kCols) Fail(mapFile, i + 1, "a map line needs 80 letters");
    for (char letter : line) {
      if (legend.count(letter) == 0) Fail(mapFile, i + 1, "letter not in the legend");
    }
    map.push_back(line);
  }
  if (map.size() != kRows) Fail(mapFile, 0, "needs exactly 25 map lines");

  std::string image = {'\xFD', '\x00', '\xB8', '\x00', '\x00', '\xA0', '\x0F'};
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      image += static_cast<char>(chars[row * kCols + col]);
      image += static_cast<char>(legend[map[row][col]]);
    }
  }
  std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  if (!out) Fail(outFile, 0, "cannot be written");
  return 0;
}
