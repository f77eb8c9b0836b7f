#include "control/help_screen.h"

#include "dialogs/end_run.h"
#include "dos/file_load.h"
#include "dos/file_queries.h"
#include "host/cp437.h"
#include "screen/cells.h"
#include "screen/keyboard.h"
#include "screen/screen_save.h"
#include "screen/sound.h"
#include "screen/video.h"

namespace merlox {
namespace {

// Images are read as rows of 80 cells, whatever the screen's width.
constexpr int kImageWidth = 80;

// Draws screen columns left to right of every row from the image's columns from
// `imageLeft` on.
void DrawColumns(Console& console, const MachineValues& machine, int left, int right,
                 const host::Cell* image, int first, int imageLeft) {
  if (right < left) return;
  PutRect(console, 1, left, machine.screenRows, right, kImageWidth,
          image + first + imageLeft - 1);
}

constexpr size_t kHeaderBytes = 7;

// The error of a help file that is not the help image of `cells` cells: 62 for one cut
// short (or empty), 72 for any other header or size; 0 for the image.
int HelpImageFault(const std::string& header, uint64_t size, int cells) {
  const unsigned length = 2u * static_cast<unsigned>(cells);
  // The image's header: the image mark, the text screen's segment B800, offset 0, and the
  // length of the cells that follow.
  const std::string expected = {'\xFD', '\x00', '\xB8', '\x00', '\x00',
                                static_cast<char>(length & 0xFF),
                                static_cast<char>((length >> 8) & 0xFF)};
  if (size < kHeaderBytes + length) return kErrorInputPastEnd;
  if (size != kHeaderBytes + length || header != expected) return kErrorMediaNotRecognised;
  return 0;
}

void EnsureCalibrated(Console& console, MachineValues& machine) {
  if (machine.delayCalibration == 0) machine.delayCalibration = CalibrateDelay(console);
}

}  // namespace

std::vector<std::string> HelpFileCandidates(const std::string& programDir) {
  std::string dir = programDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string beside = dir == "/" ? "/" : dir + "/";
  std::vector<std::string> names = {beside + kHelpFileName};
  // The parent of "/opt/merlox/bin" is "/opt/merlox".
  const size_t cut = dir.find_last_of('/');
  if (dir != "/" && cut != std::string::npos) {
    names.push_back(dir.substr(0, cut + 1) + "share/merlox/" + kHelpFileName);
  }
  return names;
}

std::string PrepareHelp(Console& console, Dos& dos, const MachineValues& machine,
                        const std::string& programDir, HelpScreen& help) {
  const int cells = RectCells(1, 1, machine.screenRows, machine.screenCols);
  std::string name;
  std::string header;
  uint64_t size = 0;
  for (const std::string& candidate : HelpFileCandidates(programDir)) {
    ReadHostFileStart(dos, candidate, kHeaderBytes, &header, &size);
    const int error = dos.error->ErrorNumber();
    if (error == kErrorFileNotFound || error == kErrorPathNotFound) continue;
    if (error != 0) return ErrorText(error);
    name = candidate;
    break;
  }
  if (name.empty()) {
    dos.error->SetErrorNumber(0);
    return kHelpFileNotFound;
  }
  // An empty, cut or foreign file is refused as a load that failed: shown as help, it
  // would be a blank or garbled screen that ends the run as if it were the help.
  if (const int fault = HelpImageFault(header, size, cells)) return ErrorText(fault);
  // The file holds two bytes per cell, its character and then its attribute.
  std::vector<uint8_t> bytes(2 * static_cast<size_t>(cells), 0);
  LoadHostFile(dos, name, bytes.data(), bytes.size());
  if (dos.error->ErrorFlag()) return ErrorText(dos.error->ErrorNumber());
  help.helpImage.assign(cells + 1, CellOfWord(0));
  for (int i = 0; i < cells; ++i) {
    help.helpImage[1 + i] = CellOfWord(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
  }
  if (IsMonochrome(DisplayType(console))) {
    // A monochrome adapter always has 25 rows of 80 columns.
    MonoCells(&help.helpImage[1], std::min(2000, cells));
  }
  help.savedScreen.assign(cells + 1, host::Cell{});
  SaveRect(console, 1, 1, machine.screenRows, machine.screenCols, help.savedScreen.data());
  return "";
}

void OpenTransition(Console& console, MachineValues& machine, const host::Cell* oldImage,
                    int oldFirst, const host::Cell* newImage, int newFirst) {
  EnsureCalibrated(console, machine);
  for (int s = 40; s >= 2; --s) {
    Pause(console, s, machine.delayCalibration);
    DrawColumns(console, machine, 1, s - 1, oldImage, oldFirst, 42 - s);
    DrawColumns(console, machine, 82 - s, 80, oldImage, oldFirst, 41);
    DrawColumns(console, machine, s, 81 - s, newImage, newFirst, s);
  }
  DrawColumns(console, machine, 1, 80, newImage, newFirst, 1);
}

void CloseTransition(Console& console, MachineValues& machine, const host::Cell* image,
                     int first) {
  EnsureCalibrated(console, machine);
  for (int s = 1; s <= 39; ++s) {
    DrawColumns(console, machine, 1, s, image, first, 41 - s);
    DrawColumns(console, machine, 81 - s, 80, image, first, 41);
    Pause(console, s, machine.delayCalibration);
  }
  DrawColumns(console, machine, 1, 80, image, first, 1);
}

std::string HelpText(const HelpScreen& help) {
  if (help.helpImage.size() < 2) return "";
  const int rows = static_cast<int>((help.helpImage.size() - 1) / kImageWidth);
  std::string text;
  size_t end = 0;  // the text up to its last line that holds something
  for (int row = 0; row < rows; ++row) {
    const host::Cell* cells = &help.helpImage[1 + static_cast<size_t>(row) * kImageWidth];
    int width = kImageWidth;
    auto blank = [](const host::Cell& cell) { return cell.ch == U' ' || cell.ch == 0; };
    while (width > 0 && blank(cells[width - 1])) --width;
    for (int col = 0; col < width; ++col) {
      // The image holds code page 437 glyphs only.
      text += host::Cp437Utf8(static_cast<uint8_t>(host::Cp437FromGlyph(cells[col].ch)));
    }
    text += '\n';
    if (width > 0) end = text.size();
  }
  text.resize(end);
  return text;
}

void ShowHelp(Console& console, MachineValues& machine, HelpScreen& help,
              std::ostream* textOut) {
  if (!console.terminal->Visible()) {
    // A script or a pager reads the help: no transitions and no key to wait for.
    if (textOut != nullptr) *textOut << HelpText(help) << std::flush;
    help.Free();
    EndRunComplete();
  }
  OpenTransition(console, machine, help.savedScreen.data(), 0, help.helpImage.data(), 1);
  WaitKey(console);
  CloseTransition(console, machine, help.savedScreen.data(), 0);
  help.Free();
  EndRunComplete();
}

}  // namespace merlox
