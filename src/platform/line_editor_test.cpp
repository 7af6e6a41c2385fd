/*
 * Checks the line editor and the screen view of a line being typed, mostly through tables of
 * cases. The editing cases write their keys as one string, which feed plays into a new editor, and
 * compare the line with its cursor drawn in as a bar. The view cases place a cursor on a screen,
 * ask showTyped for the result and then compare it with what showReply writes for the same text.
 */
#include "platform/line_editor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace fxref {
namespace {

// Feeds keys written compactly: plain characters are typed; <BS> <DEL> <L> <R> <HOME>
// <END> <KILL> <ENTER> <UP> <DOWN> are editing keys; ^A ^E ^H ^U ^M ^[ are control
// bytes. Returns true when a key ended the line.
bool feed(LineEditor& editor, const std::string& keys) {
  static const std::map<std::string, EditKey> NAMED = {
      {"BS", EditKey::Backspace},     {"DEL", EditKey::Delete},  {"L", EditKey::Left},
      {"R", EditKey::Right},          {"HOME", EditKey::Home},   {"END", EditKey::End},
      {"KILL", EditKey::KillToStart}, {"ENTER", EditKey::Enter}, {"UP", EditKey::Up},
      {"DOWN", EditKey::Down}};
  // Each key overwrites this, so the answer is the last key's: a plain character typed after Enter
  // would turn it back to false.
  bool ended = false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '<') {
      const std::size_t close = keys.find('>', i);
      // at throws on a name that is not in the table, so a misspelt key fails the test instead of
      // being passed over.
      ended = editor.press(NAMED.at(keys.substr(i + 1, close - i - 1)));
      i = close;
    } else if (keys[i] == '^') {
      // The control byte is the letter's code less 64: ^A is 65 - 64 = 1, ^M is 13 and ^[ is 27.
      ended = editor.type(static_cast<unsigned char>(keys[++i] - '@'));
    } else {
      ended = editor.type(static_cast<unsigned char>(keys[i]));
    }
  }
  return ended;
}

// The line with a '|' where the cursor stands.
std::string shown(const LineEditor& editor) {
  std::string text(editor.text());
  return text.insert(static_cast<std::size_t>(editor.cursor()), "|");
}

// The keys are in feed's notation and the expected line in shown's, so PRO|G means PROG with the
// cursor at 3.
struct Case {
  std::string keys;
  std::string expected;
};

void expectAll(const std::vector<std::string>& history, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A new editor for each case, so that no line, cursor or draft carries over to the next.
    LineEditor editor(history);
    feed(editor, c.keys);
    EXPECT_EQ(shown(editor), c.expected) << "keys: " << c.keys;
  }
}

TEST(LineEditorTest, EditsTheLineAtTheCursor) {
  // In the last case seven Lefts take the cursor from 15 to 8, just before the slash; two
  // Backspaces remove x and s, and es goes in at 6. The tab and ^[ are dropped as control bytes,
  // while bytes 127 and 255 are kept as text.
  expectAll({}, {
                    {"", "|"},
                    {"PROG", "PROG|"},
                    {"PROGX<BS>", "PROG|"},
                    {"<BS><DEL><L><R>", "|"},
                    {"PRG<L>O", "PRO|G"},
                    {"PROG<L><L><BS>", "P|OG"},
                    {"PROG<L><L><DEL>", "PR|G"},
                    {"PROG<DEL>", "PROG|"},
                    {"PROG<HOME>X", "X|PROG"},
                    {"PROG<HOME><END>X", "PROGX|"},
                    {"PROG^AX^EY", "XPROGY|"},
                    {"PROG<L><R><R>", "PROG|"},
                    {"PROG<HOME><L>", "|PROG"},
                    {"ABCDEF<L><L>^U", "|EF"},
                    {"ABC<KILL>", "|"},
                    {"ABC<HOME><KILL>", "|ABC"},
                    {"AB^HC", "AC|"},
                    {"A\tB^[C", "ABC|"},
                    {"A\x7f\xff", "A\x7f\xff|"},
                    {"examplxs/SAMPLE<L><L><L><L><L><L><L><BS><BS>es", "examples|/SAMPLE"},
                });
}

TEST(LineEditorTest, EnterEndsTheLineAsCrAndLfDo) {
  for (const std::string keys : {"AB<ENTER>", "AB^M", "AB^J"}) {
    LineEditor editor({});
    EXPECT_TRUE(feed(editor, keys)) << keys;
    EXPECT_TRUE(editor.done()) << keys;
    EXPECT_EQ(editor.text(), "AB") << keys;
  }
  // Typing and moving the cursor leave the line open.
  LineEditor editor({});
  EXPECT_FALSE(feed(editor, "AB<L>"));
  EXPECT_FALSE(editor.done());
}

TEST(LineEditorTest, HoldsAtMost255Bytes) {
  const std::string full(255, 'A');
  // A full line drops the new byte wherever the cursor stands, and its last byte is not pushed
  // out. After one Backspace there is room for B but not for C.
  expectAll({}, {
                    {full + "B", full + "|"},
                    {full + "<HOME>B", "|" + full},
                    {full + "<BS>BC", std::string(254, 'A') + "B|"},
                });
}

TEST(LineEditorTest, UpAndDownRecallEarlierReplies) {
  // Up stops at the oldest entry and Down at the draft. The draft comes back with the cursor at
  // its end, not where it was: dra, Left, ft makes drfta with the cursor at 4, and Up then Down
  // shows it at 5.
  expectAll({"FIRST", "SECOND"}, {
                                     {"<UP>", "SECOND|"},
                                     {"<UP><UP>", "FIRST|"},
                                     {"<UP><UP><UP>", "FIRST|"},
                                     {"<UP><UP><DOWN>", "SECOND|"},
                                     {"<DOWN>", "|"},
                                     {"dra<L>ft<UP><DOWN>", "drfta|"},
                                     {"draft<UP><UP><DOWN><DOWN><DOWN>", "draft|"},
                                     {"<UP><BS>X", "SECONX|"},
                                     {"<UP><HOME>^U<DOWN><UP>", "SECOND|"},
                                 });
  // With no history, Up finds nothing older and must leave the typed line as it is.
  expectAll({}, {{"A<UP>", "A|"}});
}

TEST(LineEditorTest, RecallLeavesTheHistoryAsItWas) {
  const std::vector<std::string> history = {"KEEP"};
  LineEditor editor(history);
  // Two Backspaces cut the recalled KEEP to KE and LL makes it KELL, in the editor's buffer only.
  feed(editor, "<UP><BS><BS>LL<ENTER>");
  EXPECT_EQ(editor.text(), "KELL");
  EXPECT_EQ(history, std::vector<std::string>{"KEEP"});
}

// Where the typed line stands on a screen whose cursor is at row, column.
struct ViewCase {
  const char* name;
  int row;
  int column;
  std::string text;
  // Counts the bytes before the cursor, as LineEditor::cursor does, while rows and columns count
  // from 1.
  int cursor;
  int expectedRow;
  int expectedColumn;
  std::string lastRow;  // what the bottom row then holds, trailing blanks left out
};

TEST(ShowTypedTest, WrapsAndScrollsLikeAReplyWithoutEndingTheLine) {
  const std::string eighty(80, 'A');
  // From column 75, A to F fill the bottom row up to column 80 and G scrolls. The cursor on B
  // therefore rises to row 24, but the one on H, written after the scroll, stays on row 25.
  const ViewCase cases[] = {
      {"at the end of a short line", 1, 17, "PROG", 4, 1, 21, ""},
      {"inside the line", 1, 17, "PROG", 1, 1, 18, ""},
      {"a full line keeps the cursor on column 80", 1, 1, eighty, 80, 1, 80, ""},
      {"on the first byte of the next row", 1, 1, eighty + "B", 80, 2, 1, ""},
      {"the bottom row scrolls when the line wraps", 25, 75, "ABCDEFGH", 8, 25, 3, "GH"},
      {"a cursor before the wrap rises with the scroll", 25, 75, "ABCDEFGH", 1, 24, 76, "GH"},
      {"a cursor after the wrap stays", 25, 75, "ABCDEFGH", 7, 25, 2, "GH"},
  };
  for (const ViewCase& c : cases) {
    ScreenModel screen;
    // The prompt takes 16 columns, so a reply at row 1, column 17 follows it directly.
    screen.write("PROGRAM TO XREF:");
    screen.moveCursor(c.row, c.column);
    const TypedView view = showTyped(screen, c.text, c.cursor);
    EXPECT_EQ(view.cursorRow, c.expectedRow) << c.name;
    EXPECT_EQ(view.cursorColumn, c.expectedColumn) << c.name;
    std::string last(view.screen.row(Console::ROWS));
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased and compares equal to an empty string.
    last.erase(last.find_last_not_of(' ') + 1);
    EXPECT_EQ(last, c.lastRow) << c.name;
    // The screen itself is left alone, and Enter later shows the same text there (unless
    // its line end scrolls once more).
    EXPECT_EQ(screen.cursorRow(), c.row) << c.name;
    if (view.screen.cursorRow() == Console::ROWS) continue;
    // This changes the screen the view was made from, so it has to come after the check that
    // showTyped left its cursor row alone.
    screen.showReply(c.text);
    for (int row = 1; row <= Console::ROWS; ++row) {
      EXPECT_EQ(view.screen.row(row), screen.row(row)) << c.name << ", row " << row;
    }
  }
}

}  // namespace
}  // namespace fxref
