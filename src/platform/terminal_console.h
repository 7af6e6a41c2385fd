// The console on the operator's terminal: the 80 x 25 screen shown at the top left of
// the terminal through curses, replies typed with line editing, and a key wait that
// takes any key. This is the one owner of the terminal: it sets it up, reads its keys,
// and gives it back on every way out, leaving the final screen's text behind.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/screen_model.h"

struct screen;  // the curses terminal, kept out of every other file

namespace fxref {

class TerminalConsole final : public Console {
 public:
  // Takes over the terminal on standard input and output. Null when it cannot be set
  // up (TERM unset, "dumb" or unknown): the caller then uses the transcript.
  static std::unique_ptr<TerminalConsole> open();
  // Restores the terminal.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Gives the terminal back as it was, then writes the final screen's rows to standard
  // output as plain text (trailing blanks and blank rows left out), since the curses
  // screen vanishes with the terminal's alternate screen. Only the first call acts;
  // afterwards the console shows nothing.
  void restore() noexcept;

  // The screen operations change the screen; the terminal shows the change at the next
  // repaint, which comes about 30 times a second at most and always before a wait for
  // the operator. A repaint that the terminal refuses throws PlatformFailure{68}.
  void clearScreen() override;
  void moveCursor(int row, int column) override;
  void write(std::string_view item) override {
    model_.write(item);
    changed();
  }
  // The progress display is shown as any item is, without a second call.
  void echo(std::string_view item) override { write(item); }
  void echoPair(std::string_view first, std::string_view second) override {
    model_.writePair(first, second);
    changed(2);
  }
  void lineEnd() override;
  // Reads a reply typed at the cursor with line editing: Backspace, Delete, Left,
  // Right, Home, End, Ctrl-A, Ctrl-E, Ctrl-U, and Up and Down to recall the replies
  // given earlier. Empty when the terminal has gone or Ctrl-D is typed on an empty
  // line. Throws RunInterrupted when a signal arrives while it waits.
  std::optional<std::string> readLine() override;
  // Waits for any key, function and cursor keys included. False when the terminal has
  // gone. Throws RunInterrupted when a signal arrives while it waits.
  bool waitKey() override;

 private:
  struct Glyphs;
  using Clock = std::chrono::steady_clock;

  TerminalConsole(::screen* terminal, std::unique_ptr<Glyphs> glyphs);
  // The clock is read only every so many changes, so that the progress display costs
  // little more than the screen model itself.
  static constexpr unsigned CHANGES_PER_CLOCK_READ = 256;

  // Called after every change of the screen (or count of them); repaints when the last
  // repaint is old.
  void changed(unsigned count = 1) {
    changesSinceClock_ += count;
    if (changesSinceClock_ < CHANGES_PER_CLOCK_READ) [[likely]]
      return;
    repaintIfDue();
  }
  void repaintIfDue();
  void paintScreen();
  // Shows a screen with the cursor at row, column; rows around the cursor on a terminal
  // smaller than the screen.
  void paint(const ScreenModel& shown, int row, int column);
  // The next key, or INPUT_ENDED.
  int nextKey();
  void remember(const std::string& reply);
  std::string finalScreen() const;

  ::screen* terminal_;
  std::unique_ptr<Glyphs> glyphs_;
  ScreenModel model_;
  std::vector<std::string> history_;
  unsigned changesSinceClock_ = 0;
  Clock::time_point lastPaint_{};
  // The terminal's size at the last repaint: a new size repaints every cell.
  int paintedLines_ = 0;
  int paintedColumns_ = 0;
  bool active_ = true;
};

}  // namespace fxref
