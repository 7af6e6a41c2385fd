/*
 * Checks the screen model by driving it through writes, line ends, replies and cursor moves, then
 * comparing its rows and cursor with what is expected. Most tests reduce a screen to one string
 * through a dump helper, so a single comparison covers both text and cursor. A table of cases
 * states the basic rules, loops then sweep item lengths and columns around the fit limit, and the
 * last test looks only at the change counter. Each case or loop round starts from a new screen,
 * except in the counter test, where the changes build on one another.
 */
#include "platform/screen_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace fxref {
namespace {

// The rows that show anything, as "row|text" with trailing blanks left out, and the
// cursor as "@row,column".
std::string dump(const ScreenModel& screen) {
  std::string out;
  for (int row = 1; row <= Console::ROWS; ++row) {
    std::string text(screen.row(row));
    // On a blank row the search returns npos, and adding 1 wraps it to 0, so the whole text is
    // erased and the row is left out.
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) out += std::to_string(row) + "|" + text + "\n";
  }
  return out + "@" + std::to_string(screen.cursorRow()) + "," +
         std::to_string(screen.cursorColumn());
}

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Writes one line per row, "R1" to "R25".
void fillRows(ScreenModel& screen) {
  for (int row = 1; row <= Console::ROWS; ++row) {
    screen.write("R" + std::to_string(row));
    // Row 25 gets no line end, since that would scroll "R1" off before the test begins.
    if (row < Console::ROWS) screen.lineEnd();
  }
}

struct Case {
  const char* name;
  std::function<void(ScreenModel&)> act;
  std::string expected;
};

TEST(ScreenModelTest, FollowsTheScreenRules) {
  const Case cases[] = {
      {"items follow each other on a line",
       [](ScreenModel& s) {
         s.write("PROGRAM TO XREF:");
         s.write("PROG");
       },
       "1|PROGRAM TO XREF:PROG\n@1,21"},
      {"an item that fits the rest of the line exactly stays on it",
       [](ScreenModel& s) {
         // Columns 75 to 80 are six cells, so six characters just fit and the cursor rests at 81.
         s.moveCursor(1, 75);
         s.write("ABCDEF");
       },
       "1|" + repeat(' ', 74) + "ABCDEF\n@1,81"},
      {"an item one longer than the rest of the line begins on the next",
       [](ScreenModel& s) {
         // Seven characters against six free cells: the item moves whole to row 2 and leaves
         // nothing on row 1.
         s.moveCursor(1, 75);
         s.write("ABCDEFG");
       },
       "2|ABCDEFG\n@2,8"},
      {"an item longer than a line wraps past column 80 without a blank line first",
       [](ScreenModel& s) { s.write(repeat('A', 80) + "BC"); },
       "1|" + repeat('A', 80) + "\n2|BC\n@2,3"},
      {"a full line leaves the cursor past column 80 until the next character",
       [](ScreenModel& s) {
         s.write(repeat('A', 80));
         s.write("B");
       },
       "1|" + repeat('A', 80) + "\n2|B\n@2,2"},
      {"an empty item at a full line changes nothing",
       [](ScreenModel& s) {
         s.write(repeat('A', 80));
         s.write("");
       },
       "1|" + repeat('A', 80) + "\n@1,81"},
      {"a line end goes to column 1 of the next row",
       [](ScreenModel& s) {
         s.write("A");
         s.lineEnd();
         s.write("B");
       },
       "1|A\n2|B\n@2,2"},
      {"writing overwrites what a row held",
       [](ScreenModel& s) {
         s.write("LONG OLD LINE");
         s.moveCursor(1, 1);
         s.write("NEW");
       },
       "1|NEWG OLD LINE\n@1,4"},
      {"a line end on the last row scrolls the screen up",
       [](ScreenModel& s) {
         fillRows(s);
         s.lineEnd();
         s.write("NEW");
       },
       [] {
         std::string rows;
         // After one scroll row 1 holds "R2" and row 24 holds "R25", while row 25 is free for the
         // new text.
         for (int row = 1; row <= 24; ++row) {
           rows += std::to_string(row) + "|R" + std::to_string(row + 1) + "\n";
         }
         return rows + "25|NEW\n@25,4";
       }()},
      {"wrapping past column 80 of the last row scrolls too",
       [](ScreenModel& s) {
         s.write("TOP");
         s.moveCursor(25, 1);
         // The 80 first characters fill row 25 and the 81st forces the scroll, which also pushes
         // "TOP" off row 1.
         s.write(repeat('A', 81));
       },
       "24|" + repeat('A', 80) + "\n25|A\n@25,2"},
      {"a reply is shown at the cursor without the fit test, then the line ends",
       [](ScreenModel& s) {
         s.moveCursor(1, 75);
         // Written as an item, these ten characters would move whole to row 2; as a reply, six
         // stay on row 1, four go to row 2, and the line end leads to row 3.
         s.showReply("ABCDEFGHIJ");
       },
       "1|" + repeat(' ', 74) + "ABCDEF\n2|GHIJ\n@3,1"},
      {"an empty reply only ends the line",
       [](ScreenModel& s) {
         s.write("PROMPT:");
         s.showReply("");
       },
       "1|PROMPT:\n@2,1"},
      {"a cursor put outside the screen is held at its edges",
       [](ScreenModel& s) {
         // The position is held at 25,80, so the X lands in the last cell; 0,-5 is held at 1,1 in
         // the same way.
         s.moveCursor(30, 100);
         s.write("X");
         s.moveCursor(0, -5);
         s.write("Y");
       },
       "1|Y\n25|" + repeat(' ', 79) + "X\n@1,2"},
      {"clearing blanks every cell and puts the cursor at the top left",
       [](ScreenModel& s) {
         fillRows(s);
         s.clear();
       },
       "@1,1"},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    c.act(screen);
    // A failed EXPECT lets the remaining cases run, and the name tells which one broke.
    EXPECT_EQ(dump(screen), c.expected) << c.name;
  }
}

TEST(ScreenModelTest, KeepsEveryByteAsWritten) {
  ScreenModel screen;
  // The length is given because the NUL inside would otherwise end the string after four bytes.
  screen.write(std::string("\x1b[2J\0\xff", 6));
  EXPECT_EQ(screen.row(1).substr(0, 6), std::string_view("\x1b[2J\0\xff", 6));
  EXPECT_EQ(screen.cursorColumn(), 7);
}

TEST(ScreenModelTest, ItemsOfEveryShortLengthGoExactlyWhereTheyBelong) {
  // Items are copied in pieces of several bytes: every length up to a few pieces, at
  // columns where they fit, fit exactly and do not fit.
  for (int column : {1, 2, 60, 65, 70, 80}) {
    for (int length = 0; length <= 40; ++length) {
      ScreenModel screen;
      screen.moveCursor(3, column);
      std::string item;
      for (int i = 0; i < length; ++i) item += static_cast<char>('a' + i % 26);
      screen.write(item);
      std::string expected = repeat(' ', 80) + repeat(' ', 80);
      // From column 70 there are 11 cells left, so length 11 stays and length 12 wraps; at column
      // 1 an item is already at the start of a line.
      const bool wraps = column > 1 && length > 80 - column + 1;
      // An offset into rows 3 and 4 joined together, where 80 is the first cell of row 4.
      const int at = wraps ? 80 : column - 1;
      expected.replace(static_cast<std::size_t>(at), item.size(), item);
      const std::string shown = std::string(screen.row(3)) + std::string(screen.row(4));
      ASSERT_EQ(shown, expected) << "column " << column << ", length " << length;
      ASSERT_EQ(screen.row(2), repeat(' ', 80));
    }
  }
}

TEST(ScreenModelTest, APairOfItemsIsTwoWrites) {
  // Where both fit, where the second fits exactly, where only the first fits, where
  // neither does, and on the last row, where a wrap scrolls the screen.
  for (int row : {3, Console::ROWS}) {
    for (int column : {1, 70, 75, 76, 77, 80}) {
      for (int first = 0; first <= 6; first += 3) {
        for (int second = 0; second <= 12; ++second) {
          ScreenModel pair;
          ScreenModel twoWrites;
          // Filled rows make a scroll visible in the dump, as each label moves up by one.
          fillRows(pair);
          fillRows(twoWrites);
          pair.moveCursor(row, column);
          twoWrites.moveCursor(row, column);
          const std::string a = repeat('i', first);
          const std::string b = repeat('t', second);
          // Read after the cursor is placed, so the difference covers the two writes alone.
          const unsigned long before = twoWrites.changes();
          pair.writePair(a, b);
          twoWrites.write(a);
          twoWrites.write(b);
          ASSERT_EQ(dump(pair), dump(twoWrites))
              << "row " << row << ", column " << column << ", sizes " << first << " " << second;
          ASSERT_EQ(pair.changes(), twoWrites.changes());
          // Holds for empty items too: a write that shows nothing still counts as one change.
          ASSERT_EQ(twoWrites.changes() - before, 2U);
        }
      }
    }
  }
}

TEST(ScreenModelTest, CountsChangesSoThatADisplayKnowsWhenToRepaint) {
  ScreenModel screen;
  const std::function<void(ScreenModel&)> changes[] = {
      [](ScreenModel& s) { s.write("A"); },
      [](ScreenModel& s) { s.lineEnd(); },
      [](ScreenModel& s) { s.showReply("B"); },
      [](ScreenModel& s) { s.clear(); },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    const unsigned long before = screen.changes();
    changes[i](screen);
    // Only growth is required, not an amount, so an operation may count more than one change.
    EXPECT_GT(screen.changes(), before) << "change " << i;
  }
}

}  // namespace
}  // namespace fxref
