/*
 * Checks how one typed line becomes a reply, first as a pure function over a table of lines, then
 * in the dialogue on a scripted console. The dialogue tests queue typed lines before the call and
 * compare the result with the transcript or the screen rows.
 */
#include "driver/read_reply.h"

#include <gtest/gtest.h>

#include "testing/scripted_console.h"

namespace fxref {
namespace {

TEST(ParseReply, FollowsTheReplyRule) {
  struct Row {
    std::string_view line;
    std::optional<std::string> reply;  // empty: refused
  };
  // Leading blanks and tabs go, but behind an unquoted reply only blanks do, so "PROG\t" keeps its
  // tab. A quote counts only as the first character: it protects commas and blanks, may stay
  // unclosed, and allows nothing but blanks and tabs after its partner.
  const Row rows[] = {
      {"PROG", "PROG"},
      {"   PROG  ", "PROG"},
      {" \t \tPROG", "PROG"},
      {"prog", "prog"},
      {"", ""},
      {"     ", ""},
      {"\"A, B\"", "A, B"},
      {"  \"  PROG  \"  \t", "  PROG  "},
      {"\"PROG", "PROG"},
      {"\"PROG\" X", std::nullopt},
      {"\"\"", ""},
      {"A,B", std::nullopt},
      {"A,", std::nullopt},
      {",", std::nullopt},
      {"PROG\t", "PROG\t"},
      {"DIR/PROG.FOR", "DIR/PROG.FOR"},
      {"A\"B", "A\"B"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(parseReply(row.line), row.reply) << "line [" << row.line << "]";
  }
}

TEST(ReadReply, RefusedLineAsksAgainOnTheNextLine) {
  ScriptedConsole console;
  console.type("A,B");
  console.type("  PROG ");
  EXPECT_EQ(readReply(console, "PROGRAM TO XREF:"), "PROG");
  EXPECT_EQ(console.transcript(),
            "PROGRAM TO XREF:A,B\n"
            "?Redo from start\n"
            "PROGRAM TO XREF:  PROG \n");
  // Rows count from 1, so three finished lines leave the cursor on row 4.
  EXPECT_EQ(console.row(1).substr(0, 19), "PROGRAM TO XREF:A,B");
  EXPECT_EQ(console.row(2).substr(0, 16), "?Redo from start");
  EXPECT_EQ(console.row(3).substr(0, 23), "PROGRAM TO XREF:  PROG ");
  EXPECT_EQ(console.screen().cursorRow(), 4);
}

TEST(ReadReply, EndOfInputGivesNoReply) {
  ScriptedConsole console;
  EXPECT_EQ(readReply(console, "Q:"), std::nullopt);
  // A refused line is no answer: the question comes again, finds no input, and the result is still
  // empty.
  console.type("A,B");
  EXPECT_EQ(readReply(console, "Q:"), std::nullopt);
}

TEST(ReadReply, TypedLineStandsForTheFirstAnswer) {
  ScriptedConsole console;
  EXPECT_EQ(readReply(console, "PROGRAM TO XREF:", std::string(" PROG")), "PROG");
  EXPECT_EQ(console.transcript(), "PROGRAM TO XREF: PROG\n");
  EXPECT_FALSE(console.inputLeft());
}

}  // namespace
}  // namespace fxref
