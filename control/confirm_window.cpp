/*
 * Shows the user the value taken from the environment and waits until it is accepted or declined.
 * The screen is saved first, two windows are drawn over it, and the question repeats until
 * AnswerOf maps the key to a decision. The saved cells then go back before the result is returned.
 */
#include "control/confirm_window.h"

#include <vector>

#include "screen/cell_text.h"
#include "screen/direct_output.h"
#include "screen/keyboard.h"
#include "screen/screen_save.h"
#include "screen/sound.h"

namespace merlox {
namespace {

constexpr int kConfirmTune = 10;
constexpr char kQuestion[] = "Do you wish to use the environment variables shown above? ";

enum class Answer { kKeep, kDecline, kAskAgain };

Answer AnswerOf(int key) {
  static const struct {
    int key;
    Answer answer;
  } kAnswers[] = {{kKeyEnter, Answer::kKeep}, {'Y', Answer::kKeep},   {'y', Answer::kKeep},
                  {kKeyEsc, Answer::kDecline}, {'N', Answer::kDecline}, {'n', Answer::kDecline}};
  for (const auto& a : kAnswers) {
    if (a.key == key) return a.answer;
  }
  // A key outside the table decides nothing, so the caller's loop puts the question again.
  return Answer::kAskAgain;
}

}  // namespace

CellText ShownValue(const CellText& value) { return FitMiddle(value, kLongestShownValue); }

std::string ConfirmEnvironmentValue(Dialogs& dialogs, const MachineValues& machine,
                                    const std::string& value) {
  Console& console = *dialogs.console;
  const ColorScheme& colors = *dialogs.colors;
  PlayTune(console, kConfirmTune);
  std::vector<host::Cell> saved(RectCells(1, 1, machine.screenRows, machine.screenCols));
  // Must come before the first OpenWindow, or the restore would bring the windows back.
  SaveRect(console, 1, 1, machine.screenRows, machine.screenCols, saved.data());

  // The value is shown as a name is, and measured in the cells it takes.
  const CellText line = Cp437Cells("  MERLOX ") + ShownValue(NameCells(console, value)) +
                        Cp437Cells("  ");
  const int length = static_cast<int>(line.size());
  const int x = HalfRoundedEven(78 - length);
  OpenWindow(console, 9, x - 1, 13, x + length + 2, colors.windowColor, kFrameSingle,
             " VARIABLES ", ' ', true, colors.shadowColor);
  PrintCellsAt(console, line, 11, x + 1, colors.windowColor);
  OpenWindow(console, 15, 9, 19, 70, colors.windowColor, kFrameSingle, "", ' ', true,
             colors.shadowColor);

  std::string answer = "Y";
  Answer decision = Answer::kAskAgain;
  while (decision == Answer::kAskAgain) {
    int key = 0;
    AskYesNo(console, answer, kQuestion, key, colors.alertColor, colors.answerColor, 17, 11);
    // The key alone decides; the text in `answer` is not consulted.
    decision = AnswerOf(key);
  }

  RestoreRect(console, 1, 1, machine.screenRows, machine.screenCols, saved.data());
  // Hands back the full value, even when the window showed it shortened.
  return decision == Answer::kKeep ? value : "/H";
}

}  // namespace merlox
