// A console for tests: typed lines and keys are queued in advance, the 80 x 25 screen
// can be read cell by cell, the transcript of the dialogue is kept, and any operation
// can be made to fail on command.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/screen_model.h"
#include "platform/transcript.h"
#include "testing/scripted_faults.h"

namespace fxref {

class ScriptedConsole : public Console {
 public:
  enum class Operation { ClearScreen, MoveCursor, Write, LineEnd, ReadLine, WaitKey };

  ScriptedConsole() : transcript_(transcriptText_) {}

  // Input, consumed in order: readLine takes the next entry as a typed line, waitKey
  // takes the next entry (whatever it holds) as a key. When none is left the input
  // has ended.
  void type(std::string line) { input_.push_back(std::move(line)); }
  void pressKey() { input_.emplace_back(); }

  // The nth call (counted from 1, from construction) of the operation throws
  // PlatformFailure{code} instead of doing anything.
  void failOn(Operation operation, int nth, int code) { faults_.failOn(operation, nth, code); }

  const ScreenModel& screen() const { return screen_; }
  std::string row(int row) const { return std::string(screen_.row(row)); }
  const std::string& transcript() const { return transcriptText_; }
  int calls(Operation operation) const { return faults_.calls(operation); }
  bool inputLeft() const { return !input_.empty(); }

  void clearScreen() override;
  void moveCursor(int row, int column) override;
  void write(std::string_view item) override;
  // Counted as a Write.
  void echo(std::string_view item) override;
  void lineEnd() override;
  std::optional<std::string> readLine() override;
  bool waitKey() override;

 private:
  void count(Operation operation) { faults_.count(operation); }

  ScreenModel screen_;
  std::string transcriptText_;
  Transcript transcript_;
  std::deque<std::string> input_;
  ScriptedFaults<Operation, 6> faults_;
};

}  // namespace fxref
