#include "testing/merlox_run.h"

#include <sys/stat.h>

#include <sstream>

#include "testing/temp_dir.h"

namespace merlox::testing {
namespace {

// ANSI colour number to PC colour number.
const int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Sgr {
  int fg = 7;
  int bg = 0;
  bool blink = false;
  bool reverse = false;
  int Attr() const {
    int f = reverse ? bg : fg;
    int b = reverse ? fg & 7 : bg;
    return f | (b & 7) << 4 | (blink ? 0x80 : 0);
  }
};

void Apply(const std::vector<int>& params, Sgr& sgr) {
  if (params.empty()) sgr = Sgr{};
  for (size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) sgr = Sgr{};
    else if (p == 5) sgr.blink = true;
    else if (p == 25) sgr.blink = false;
    else if (p == 7) sgr.reverse = true;
    else if (p == 27) sgr.reverse = false;
    else if (p >= 30 && p <= 37) sgr.fg = kPcColour[p - 30];
    else if (p >= 90 && p <= 97) sgr.fg = kPcColour[p - 90] + 8;
    else if (p == 39) sgr.fg = 7;
    else if (p >= 40 && p <= 47) sgr.bg = kPcColour[p - 40];
    else if (p >= 100 && p <= 107) sgr.bg = kPcColour[p - 100];
    else if (p == 49) sgr.bg = 0;
    else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      int n = params[i + 2];
      int pc = n < 16 ? kPcColour[n & 7] + (n & 8) : 7;
      if (p == 38) sgr.fg = pc;
      else sgr.bg = pc & 7;
      i += 2;
    }
  }
}

}  // namespace

std::string MerloxBinary(const std::string& name) {
  return std::string(MERLOX_BIN_DIR) + "/" + name;
}

SharedProgram::SharedProgram(const std::string& name) : name_(name) {
  ::chmod(dir_.path().c_str(), 0755);
  Shell("cp " + ShellQuote(MerloxBinary(name)) + " " + ShellQuote(MerloxBinary("MX.HLP")) + " " +
        ShellQuote(dir_.path()) + " && chmod 0755 " + ShellQuote(dir_.Path(name)) +
        " && chmod 0644 " + ShellQuote(dir_.Path("MX.HLP")));
  WriteFile(dir_.Path("as-nobody"),
            "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups " +
                ShellQuote(binary()) + " \"$@\"\n");
  ::chmod(dir_.Path("as-nobody").c_str(), 0755);
}

std::string SharedProgram::binary() const { return dir_.Path(name_); }

std::string SharedProgram::AsNobody() const { return dir_.Path("as-nobody"); }

std::string Substitute(std::string text,
                       const std::vector<std::pair<std::string, std::string>>& names) {
  for (const auto& [name, value] : names) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), value);
      at += value.size();
    }
  }
  return text;
}

std::string TestNameOf(const std::string& label) {
  std::string name;
  bool capital = true;
  for (char ch : label) {
    const bool alnum =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!alnum) {
      capital = true;
      continue;
    }
    name += capital && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    capital = false;
  }
  return name;
}

std::string MerloxCommand(const MerloxStart& start) {
  std::string command = start.before.empty() ? "" : start.before + "; ";
  command += "env -u MX -u NO_COLOR";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string drive = std::string("MERLOX_DRIVE_") + letter;
    command += " -u " + drive + " -u " + drive + "_SIZE";
  }
  command += " -u MERLOX_LPT1 -u MERLOX_LPT2 -u MERLOX_LPT3";
  if (start.env.count("LANG") == 0) command += " LANG=C.UTF-8";
  for (const auto& [name, value] : start.env) command += " " + ShellQuote(name + "=" + value);
  command += " " + ShellQuote(start.binary);
  for (const std::string& arg : start.args) command += " " + ShellQuote(arg);
  if (!start.after.empty()) command += "; status=$?; " + start.after + "; (exit $status)";
  return command;
}

HeadlessResult RunHeadless(const MerloxStart& start, const std::string& input) {
  TempDir files;
  WriteFile(files.Path("in"), input);
  HeadlessResult result;
  result.status = Shell("cd " + ShellQuote(start.workingDir) + " && (" + MerloxCommand(start) +
                        ") <" + ShellQuote(files.Path("in")) + " >" +
                        ShellQuote(files.Path("out")) + " 2>" + ShellQuote(files.Path("err")));
  result.out = ReadFile(files.Path("out"));
  result.err = ReadFile(files.Path("err"));
  return result;
}

MerloxRun::MerloxRun(const MerloxStart& start)
    : session_(MerloxCommand(start), start.workingDir, start.cols, start.rows) {}

std::vector<ScreenCell> MerloxRun::PanelRow(int row) {
  const std::vector<std::string> lines = session_.Lines();
  int totalsRow = 0;
  for (size_t r = 0; r < lines.size(); ++r) {
    if (lines[r].find("Total Files:") != std::string::npos) totalsRow = static_cast<int>(r) + 1;
  }
  if (totalsRow == 0) return {};
  return Cells(row + totalsRow - 17);
}

std::string Glyphs(const std::vector<ScreenCell>& cells, int col, int width) {
  std::string text;
  for (int c = col - 1; c < col - 1 + width && c < static_cast<int>(cells.size()); ++c) {
    text += cells[c].glyph;
  }
  return text;
}

std::string MerloxRun::Row(int row) {
  std::vector<std::string> lines = session_.Lines();
  return row >= 1 && row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
}

std::vector<ScreenCell> MerloxRun::Cells(int row) {
  std::istringstream in(session_.Capture(true));
  std::string line;
  for (int r = 1; std::getline(in, line); ++r) {
    if (r == row) return ParseCapturedLine(line);
  }
  return {};
}

std::vector<ScreenCell> ParseCapturedLine(const std::string& line) {
  std::vector<ScreenCell> cells;
  Sgr sgr;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = i + 2;
      while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
      if (end < line.size() && line[end] == 'm') {
        std::vector<int> params;
        std::istringstream fields(line.substr(i + 2, end - i - 2));
        std::string field;
        while (std::getline(fields, field, ';')) params.push_back(field.empty() ? 0 : std::stoi(field));
        Apply(params, sgr);
      }
      i = end + 1;
      continue;
    }
    unsigned char lead = static_cast<unsigned char>(line[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    cells.push_back({line.substr(i, length), sgr.Attr()});
    i += length;
  }
  while (cells.size() < 80) cells.push_back({" ", 0x07});
  return cells;
}

}  // namespace merlox::testing
