/*
 * Checks the written forms byte for byte, through the append functions and the Digits helpers.
 * Tables of chosen inputs cover the special bytes and the points where a form gets longer; loops
 * over whole ranges then check what a table can't, that each JSON form decodes to its byte and
 * that no two word ids in the range are equal. The tests share no state.
 */
#include "views/text_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fxref {
namespace {

// Both are std::string rather than C strings, so that a case can hold a zero byte when built with
// an explicit length.
struct Case {
  std::string bytes;
  std::string expected;
};

template <typename Form>
void expectForms(Form form, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A fresh string for each case, since the form functions append to what is there.
    std::string out;
    form(out, c.bytes);
    EXPECT_EQ(out, c.expected) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(TextFormsTest, HtmlEscapesMarkupAndShowsEveryOtherByteAsItsGlyph) {
  // The bytes above 127 are read as code page 437, not Latin-1: 0xE1 is expected as U+00DF, where
  // the JSON form would give U+00E1.
  expectForms(appendHtml, {
                              {"X = A(I) + 1", "X = A(I) + 1"},
                              {"IF (A<B.AND.C>D) S='&'", "IF (A&lt;B.AND.C&gt;D) S='&amp;'"},
                              {"\"<script>\"", "&quot;&lt;script&gt;&quot;"},
                              {"\t", "\xE2\x97\x8B"},            // U+25CB
                              {"\x1B[2J", "\xE2\x86\x90[2J"},    // ESC: U+2190
                              {"\x7F", "\xE2\x8C\x82"},          // U+2302
                              {"\x80\xE1", "\xC3\x87\xC3\x9F"},  // U+00C7, U+00DF
                              {"\xFF", "\xC2\xA0"},              // U+00A0
                              {std::string("A\0B", 3), "A B"},
                          });
}

TEST(TextFormsTest, JsonIsValidUtf8ForAnyByteAndGivesTheBytesBackAsLatin1) {
  expectForms(appendJson,
              {
                  {"NPTS", "NPTS"},
                  {"\"A\\B\"", "\\\"A\\\\B\\\""},
                  {std::string("\0\t\n\x1F\x7F", 5), "\\u0000\\u0009\\u000A\\u001F\\u007F"},
                  {"\x80", "\xC2\x80"},
                  {"\xBF\xC0\xFF", "\xC2\xBF\xC3\x80\xC3\xBF"},
                  {"</script>", "</script>"},
              });
  // Every byte on its own becomes one character whose code is the byte.
  for (int byte = 0; byte < 256; ++byte) {
    std::string out;
    appendJson(out, std::string(1, static_cast<char>(byte)));
    char32_t code = 0;
    if (out.size() == 6 && out.compare(0, 4, "\\u00") == 0) {
      code = static_cast<char32_t>(std::stoi(out.substr(4), nullptr, 16));
    } else if (out.size() == 2 && out[0] == '\\') {
      code = static_cast<unsigned char>(out[1]);
    } else if (out.size() == 2) {
      // Puts the pair together again: 0xC3 0xA9 gives 3 << 6 | 0x29 = 0xE9.
      code = ((static_cast<unsigned char>(out[0]) & 0x1F) << 6) |
             (static_cast<unsigned char>(out[1]) & 0x3F);
    } else {
      ASSERT_EQ(out.size(), 1u) << byte;
      code = static_cast<unsigned char>(out[0]);
    }
    EXPECT_EQ(code, static_cast<char32_t>(byte));
  }
}

TEST(TextFormsTest, WordIdsAreLettersDistinctAndShort) {
  // The cases sit on both sides of each change: z to A, one letter to two at 52, and two to three
  // at 52 + 52 * 52 = 2756.
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {0, "a"},   {25, "z"},   {26, "A"},   {51, "Z"},         {52, "aa"},
      {53, "ab"}, {103, "aZ"}, {104, "ba"}, {52 + 2703, "ZZ"}, {52 + 2704, "aaa"},
  };
  for (const auto& [index, expected] : cases) {
    std::string id;
    appendWordId(id, index);
    EXPECT_EQ(id, expected) << index;
  }
  std::set<std::string> seen;
  for (std::size_t index = 0; index < 52 + 2704; ++index) {
    std::string id;
    appendWordId(id, index);
    EXPECT_LE(id.size(), 2u);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isalpha(c) != 0; }));
    // insert reports false for an id already in the set, so a duplicate fails at the index that
    // repeats it.
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
}

TEST(TextFormsTest, DigitsAreTheNumbersDecimalFormAndCountOn) {
  // The lowest int is written as a subtraction because 2147483648 doesn't fit an int, and the list
  // must hold a single type.
  for (const int number : {0, 7, 10, 99, 4942, 1046798, -12, 2147483647, -2147483647 - 1}) {
    const Digits digits = digitsOf(number);
    EXPECT_EQ(std::string(digits.text.data(), digits.size), std::to_string(number));
  }
  // 8 and 100 need no carry, 4999 carries but keeps its length, and 9, 99, 9999 and 99999 gain a
  // digit.
  for (const int number : {0, 8, 9, 10, 99, 100, 4999, 9999, 99999, 1046798}) {
    const Digits next = nextDigits(digitsOf(number));
    EXPECT_EQ(std::string(next.text.data(), next.size), std::to_string(number + 1));
  }
  // Written whole, moved on by their size.
  char out[40];
  // The first put fills 16 bytes but returns out + 2, so the second overwrites the filler after 12
  // and ends at out + 5.
  char* end = put(put(out, digitsOf(12)), digitsOf(345));
  EXPECT_EQ(std::string(out, end), "12345");
}

}  // namespace
}  // namespace fxref
