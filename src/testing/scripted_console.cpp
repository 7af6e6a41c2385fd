/*
 * Plays a console from memory: each operation first goes through count(), which may throw, and
 * only then touches the screen, the transcript or the queued input. A failed call therefore leaves
 * all three as they were, and a repeated readLine still finds its line.
 */
#include "testing/scripted_console.h"


namespace fxref {

void ScriptedConsole::clearScreen() {
  count(Operation::ClearScreen);
  screen_.clear();
  transcript_.clearScreen();
}

void ScriptedConsole::moveCursor(int row, int column) {
  count(Operation::MoveCursor);
  screen_.moveCursor(row, column);
}

void ScriptedConsole::write(std::string_view item) {
  count(Operation::Write);
  screen_.write(item);
  transcript_.write(item);
}

void ScriptedConsole::echo(std::string_view item) {
  count(Operation::Write);
  screen_.write(item);
  transcript_.echo();
}

void ScriptedConsole::lineEnd() {
  count(Operation::LineEnd);
  screen_.lineEnd();
  transcript_.lineEnd();
}

std::optional<std::string> ScriptedConsole::readLine() {
  count(Operation::ReadLine);
  if (input_.empty()) return std::nullopt;
  std::string line = std::move(input_.front());
  input_.pop_front();
  // Cut before it is shown, so screen, transcript and caller get the same reply.
  if (line.size() > MAX_REPLY_LENGTH) line.resize(MAX_REPLY_LENGTH);
  screen_.showReply(line);
  transcript_.reply(line, false);
  return line;
}

bool ScriptedConsole::waitKey() {
  count(Operation::WaitKey);
  if (input_.empty()) return false;
  input_.pop_front();
  transcript_.key();
  return true;
}

}  // namespace fxref
