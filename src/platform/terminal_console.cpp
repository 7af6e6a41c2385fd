#include "platform/terminal_console.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/before_waiting.h"
#include "platform/cp437.h"
#include "platform/failure_codes.h"
#include "platform/interrupt.h"
#include "platform/line_editor.h"

// Without its macros curses names no C++ member (clear, erase, move, refresh).
#define NCURSES_NOMACROS
#include <curses.h>

namespace fxref {
namespace {

constexpr auto REPAINT_INTERVAL = std::chrono::milliseconds(33);
// How long one wait for a key lasts before the signal flag is looked at again.
constexpr int WAIT_SLICE_MS = 100;
constexpr int ESCAPE_DELAY_MS = 25;
constexpr int INPUT_ENDED = -2;
constexpr int CTRL_D = 4;
constexpr int BACKSPACE = 8;
constexpr int DEL = 127;
constexpr std::string_view CUT_NOTE = "terminal smaller than 80x25: screen cut";

// Home and End as terminals send them when their description does not say so.
constexpr std::array<std::pair<const char*, int>, 6> EXTRA_KEYS = {{{"\033[1~", KEY_HOME},
                                                                    {"\033[4~", KEY_END},
                                                                    {"\033[H", KEY_HOME},
                                                                    {"\033[F", KEY_END},
                                                                    {"\033OH", KEY_HOME},
                                                                    {"\033OF", KEY_END}}};

bool localeIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// The character that shows a byte: its code page 437 glyph, or, where the terminal
// cannot show that, '?' for every byte outside 32 to 126.
wchar_t shownCharacter(unsigned char byte, bool utf8) {
  const bool plain = byte >= 32 && byte < 127;
  if (!utf8) return plain ? static_cast<wchar_t>(byte) : L'?';
  const auto glyph = static_cast<wchar_t>(cp437Glyph(byte));
  return plain || ::wcwidth(glyph) == 1 ? glyph : L'?';
}

// The part of the screen that a terminal of lines x columns shows: all of it from the top
// left when it fits; otherwise the rows and columns that end at the cursor, with the last
// line kept for the note that the screen is cut.
struct View {
  int top;
  int left;
  int rows;
  int columns;
  bool cut;  // the note is shown
};

View viewOf(int lines, int columns, int row, int column) {
  const bool small = lines < Console::ROWS || columns < Console::COLUMNS;
  View view{1, 1, std::min<int>(Console::ROWS, lines), std::min<int>(Console::COLUMNS, columns),
            small && lines > 1};
  if (view.cut) view.rows = std::min(view.rows, lines - 1);
  if (row > view.rows) view.top = row - view.rows + 1;
  if (column > view.columns) view.left = column - view.columns + 1;
  return view;
}

bool inputHungUp() {
  pollfd watch{STDIN_FILENO, POLLIN, 0};
  return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void setUpInput() {
  ::cbreak();
  ::noecho();
  ::keypad(stdscr, TRUE);
  ::intrflush(stdscr, FALSE);
  ::wtimeout(stdscr, WAIT_SLICE_MS);
  ::set_escdelay(ESCAPE_DELAY_MS);
  for (const auto& [sequence, key] : EXTRA_KEYS) {
    if (::key_defined(sequence) == 0) ::define_key(sequence, key);
  }
}

// The editing key of a curses key, if it is one.
std::optional<EditKey> editKey(int key) {
  switch (key) {
    case KEY_BACKSPACE:
    case BACKSPACE:
    case DEL:
      return EditKey::Backspace;
    case KEY_DC:
      return EditKey::Delete;
    case KEY_LEFT:
      return EditKey::Left;
    case KEY_RIGHT:
      return EditKey::Right;
    case KEY_HOME:
      return EditKey::Home;
    case KEY_END:
      return EditKey::End;
    case KEY_UP:
      return EditKey::Up;
    case KEY_DOWN:
      return EditKey::Down;
    case KEY_ENTER:
      return EditKey::Enter;
    default:
      return std::nullopt;
  }
}

// Feeds a key to the editor; true when the reply is complete.
bool feed(LineEditor& editor, int key) {
  if (const std::optional<EditKey> edit = editKey(key)) return editor.press(*edit);
  if (key >= 0 && key <= 255) return editor.type(static_cast<unsigned char>(key));
  return false;  // a function key, or the terminal's new size: nothing to edit
}

void writeAllIgnoringErrors(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

// The console that holds the terminal, so that an exception nobody catches still gives
// the terminal back before the program ends.
TerminalConsole* owner = nullptr;
std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void restoreThenTerminate() {
  if (owner != nullptr) owner->restore();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

}  // namespace

// How each byte is drawn, one ready-made cell per byte value.
struct TerminalConsole::Glyphs {
  explicit Glyphs(bool isUtf8) : utf8(isUtf8) {
    for (int byte = 0; byte < 256; ++byte) {
      const wchar_t shown[2] = {shownCharacter(static_cast<unsigned char>(byte), utf8), L'\0'};
      ::setcchar(&cells[byte], shown, A_NORMAL, 0, nullptr);
    }
  }
  bool utf8;
  std::array<cchar_t, 256> cells{};
};

std::unique_ptr<TerminalConsole> TerminalConsole::open() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0' || std::strcmp(type, "dumb") == 0) return nullptr;
  std::setlocale(LC_ALL, "");
  auto glyphs = std::make_unique<Glyphs>(localeIsUtf8());
  ::screen* terminal = ::newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) return nullptr;
  ::set_term(terminal);
  setUpInput();
  // Curses may have put handlers of its own on the terminating signals.
  installInterruptHandlers();
  return std::unique_ptr<TerminalConsole>(new TerminalConsole(terminal, std::move(glyphs)));
}

TerminalConsole::TerminalConsole(::screen* terminal, std::unique_ptr<Glyphs> glyphs)
    : terminal_(terminal), glyphs_(std::move(glyphs)) {
  owner = this;
  previousTerminate = std::set_terminate(restoreThenTerminate);
  // The screen as it stands is painted before the run waits for its source.
  setBeforeWaiting(
      [](void* console) noexcept {
        try {
          static_cast<TerminalConsole*>(console)->paintScreen();
        } catch (const PlatformFailure&) {
          // The next paint meets the same failure, at a step that reports it.
        }
      },
      this);
}

TerminalConsole::~TerminalConsole() { restore(); }

void TerminalConsole::restore() noexcept {
  if (!active_) return;
  active_ = false;
  owner = nullptr;
  setBeforeWaiting(nullptr, nullptr);
  ::endwin();
  ::delscreen(terminal_);
  terminal_ = nullptr;
  writeAllIgnoringErrors(STDOUT_FILENO, finalScreen());
}

std::string TerminalConsole::finalScreen() const {
  std::string text;
  std::size_t kept = 0;  // the text up to the last row that shows anything
  for (int row = 1; row <= ROWS; ++row) {
    for (char byte : model_.row(row)) {
      const auto code = static_cast<unsigned char>(byte);
      if (glyphs_->utf8) {
        appendVisible(text, code);
      } else {
        text.push_back(code >= 32 && code < 127 ? byte : '?');
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && text.back() != '\n') kept = text.size() + 1;
    text.push_back('\n');
  }
  text.resize(kept);
  return text;
}

void TerminalConsole::clearScreen() {
  model_.clear();
  changed();
}

void TerminalConsole::moveCursor(int row, int column) {
  model_.moveCursor(row, column);
  changed();
}

void TerminalConsole::lineEnd() {
  model_.lineEnd();
  changed();
}

void TerminalConsole::repaintIfDue() {
  changesSinceClock_ = 0;
  if (Clock::now() - lastPaint_ >= REPAINT_INTERVAL) paintScreen();
}

void TerminalConsole::paintScreen() {
  paint(model_, model_.cursorRow(), std::min(model_.cursorColumn(), static_cast<int>(COLUMNS)));
}

void TerminalConsole::paint(const ScreenModel& shown, int row, int column) {
  if (!active_) return;
  const View view = viewOf(std::max(LINES, 1), std::max(COLS, 1), row, column);
  if (LINES != paintedLines_ || COLS != paintedColumns_) {
    ::clearok(curscr, TRUE);  // a new size: whatever the terminal shows is stale
    paintedLines_ = LINES;
    paintedColumns_ = COLS;
  }
  std::array<cchar_t, COLUMNS> cells;
  ::werase(stdscr);
  for (int line = 0; line < view.rows; ++line) {
    const std::string_view bytes = shown.row(view.top + line).substr(view.left - 1, view.columns);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      cells[i] = glyphs_->cells[static_cast<unsigned char>(bytes[i])];
    }
    ::mvwadd_wchnstr(stdscr, line, 0, cells.data(), static_cast<int>(bytes.size()));
  }
  if (view.cut) {
    // Short of the last column, so that the terminal never scrolls.
    ::mvwaddnstr(stdscr, LINES - 1, 0, CUT_NOTE.data(),
                 std::min<int>(COLS - 1, static_cast<int>(CUT_NOTE.size())));
  }
  ::wmove(stdscr, row - view.top, column - view.left);
  lastPaint_ = Clock::now();
  if (::wrefresh(stdscr) == ERR) throw PlatformFailure{DEVICE_UNAVAILABLE};
}

int TerminalConsole::nextKey() {
  for (;;) {
    throwIfInterrupted();
    const int key = ::wgetch(stdscr);
    if (key != ERR) return key;
    throwIfInterrupted();
    if (inputHungUp()) return INPUT_ENDED;
  }
}

std::optional<std::string> TerminalConsole::readLine() {
  if (!active_) return std::nullopt;
  LineEditor editor(history_);
  for (;;) {
    const TypedView view = showTyped(model_, editor.text(), editor.cursor());
    paint(view.screen, view.cursorRow, view.cursorColumn);
    const int key = nextKey();
    if (key == INPUT_ENDED || (key == CTRL_D && editor.text().empty())) return std::nullopt;
    if (feed(editor, key)) break;
  }
  std::string reply(editor.text());
  model_.showReply(reply);
  remember(reply);
  paintScreen();
  return reply;
}

bool TerminalConsole::waitKey() {
  if (!active_) return false;
  for (;;) {
    paintScreen();
    const int key = nextKey();
    if (key == INPUT_ENDED) return false;
    if (key != KEY_RESIZE) return true;
  }
}

void TerminalConsole::remember(const std::string& reply) {
  if (reply.empty() || (!history_.empty() && history_.back() == reply)) return;
  history_.push_back(reply);
}

}  // namespace fxref
