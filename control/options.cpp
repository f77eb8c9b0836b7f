#include "control/options.h"

#include "dos/strings.h"

namespace merlox {

// A const at namespace scope is local to its file by default; the extern declaration in the header
// gives this one external linkage.
const char kInvalidParameter[] = "Invalid parameter - ";

namespace {

const char kInvalidFilename[] = "Invalid filename - ";

// Each rule reads one element whose first character selected it, upper-cased, and the
// same element as typed. It returns the refusal text, or "" when the element is accepted.
using Rule = std::string (*)(const std::string& element, const std::string& typed,
                             OptionSettings& settings);

std::string BackupLimit(const std::string& element, const std::string&,
                        OptionSettings& settings) {
  // The table sends only '1' to '9' here, so the result is 1 to 9; "3X" gives 3, as the rest is
  // ignored.
  settings.backupLimit = element[0] - '0';
  return "";
}

std::string AllFiles(const std::string& element, const std::string&,
                     OptionSettings& settings) {
  // Other elements starting with A, such as "A" or "ALLX", are accepted and change nothing.
  if (element == "ALL") settings.includeAllFiles = true;
  return "";
}

std::string Checksums(const std::string& element, const std::string&,
                      OptionSettings& settings) {
  // Every other element beginning with "C" stays refused, as it always was.
  if (element != "C") return kInvalidParameter + element;
  settings.checksums = true;
  settings.verifyCopies = true;
  return "";
}

std::string Log(const std::string& element, const std::string& typed,
                OptionSettings& settings) {
  settings.logEnabled = true;
  // Assigned rather than only switched on, so "/LN /L" ends with newLog false.
  settings.newLog = element.compare(0, 2, "LN") == 0;
  size_t at = element.rfind('@');
  if (at == std::string::npos) {
    settings.logFileName = "MX.LOG";
    return "";
  }
  std::string name = element.substr(at + 1);
  // By this point logEnabled and newLog are already set; a refusal leaves only logFileName as it
  // was.
  if (!ValidName(name)) return kInvalidFilename + name;
  // The file the run creates gets the name in the case it was typed.
  settings.logFileName = typed.substr(typed.rfind('@') + 1);
  return "";
}

std::string Move(const std::string& element, const std::string&,
                 OptionSettings& settings) {
  // Only the last character is tested for Q, so "MXQ" is a quick move, while a plain move must be
  // exactly "M".
  if (element.back() == 'Q') {
    settings.quickMove = true;
  } else if (element == "M") {
    settings.moveFiles = true;
  } else {
    return kInvalidParameter + element;
  }
  return "";
}

std::string Overwrite(const std::string&, const std::string&,
                      OptionSettings& settings) {
  settings.overwriteExisting = true;
  return "";
}

std::string Printer(const std::string& element, const std::string&,
                    OptionSettings& settings) {
  static const struct {
    char last;
    int port;
  } kPorts[] = {{'P', 1}, {'1', 1}, {'2', 2}, {'3', 3}};
  // The last character picks the port. In a bare "P" it is also the first, giving port 1; "P2"
  // gives 2, and "PRN" ends in N and is refused.
  for (const auto& p : kPorts) {
    if (element.back() == p.last) {
      settings.printerLog = true;
      settings.printerNumber = p.port;
      return "";
    }
  }
  return kInvalidParameter + element;
}

std::string Stop(const std::string& element, const std::string&,
                 OptionSettings& settings) {
  // "S" alone ends in S and is refused; "SV" and "SXV" both pass.
  if (element.back() != 'V') return kInvalidParameter + element;
  settings.stopOnError = true;
  settings.stopOnVerifyFail = true;
  return "";
}

std::string Subdirectories(const std::string&, const std::string&,
                           OptionSettings& settings) {
  settings.includeSubdirectories = true;
  return "";
}

std::string Update(const std::string&, const std::string&,
                   OptionSettings& settings) {
  settings.updateOnly = true;
  return "";
}

std::string Verify(const std::string&, const std::string&,
                   OptionSettings& settings) {
  settings.verifyCopies = true;
  return "";
}

const struct {
  char first;
  Rule rule;
} kOptionRules[] = {
    {'1', BackupLimit}, {'2', BackupLimit}, {'3', BackupLimit}, {'4', BackupLimit},
    {'5', BackupLimit}, {'6', BackupLimit}, {'7', BackupLimit}, {'8', BackupLimit},
    {'9', BackupLimit}, {'A', AllFiles},    {'L', Log},         {'M', Move},
    {'O', Overwrite},   {'P', Printer},     {'R', Subdirectories}, {'S', Stop},
    {'U', Update},      {'V', Verify},      {'C', Checksums},
};

}  // namespace

bool ParseOptions(const std::vector<std::string>& argList, int firstOption,
                  OptionSettings& settings, std::string& refusal,
                  const std::vector<std::string>* typed, size_t* refusedElement) {
  settings.backupLimit = 2;
  for (size_t i = firstOption; i < argList.size(); ++i) {
    const std::string& element = argList[i];
    if (IsBlank(element)) continue;
    Rule rule = nullptr;
    for (const auto& r : kOptionRules) {
      if (element[0] == r.first) rule = r.rule;
    }
    const std::string& asTyped = typed != nullptr ? (*typed)[i] : element;
    refusal = rule ? rule(element, asTyped, settings) : kInvalidParameter + element;
    if (!refusal.empty()) {
      if (refusedElement != nullptr) *refusedElement = i;
      return false;
    }
  }
  return true;
}

}  // namespace merlox
