#include "views/text_forms.h"

#include <gtest/gtest.h>

#include <string>

namespace fxref {
namespace {

struct Case {
  std::string bytes;
  std::string expected;
};

template <typename Form>
void expectForms(Form form, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string out;
    form(out, c.bytes);
    EXPECT_EQ(out, c.expected) << "bytes: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(TextFormsTest, HtmlEscapesMarkupAndShowsEveryOtherByteAsItsGlyph) {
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
      code = ((static_cast<unsigned char>(out[0]) & 0x1F) << 6) |
             (static_cast<unsigned char>(out[1]) & 0x3F);
    } else {
      ASSERT_EQ(out.size(), 1u) << byte;
      code = static_cast<unsigned char>(out[0]);
    }
    EXPECT_EQ(code, static_cast<char32_t>(byte));
  }
}

TEST(TextFormsTest, AnchorsKeepLettersAndDigitsAndSpellEveryOtherByteInHex) {
  expectForms(appendAnchor, {
                                {"DGESVD", "n-DGESVD"},
                                {"npts", "n-npts"},
                                {".EQ.", "n-_2EEQ_2E"},
                                {"X$1", "n-X_241"},
                                {"A_B", "n-A_5FB"},
                                {"\"ABC", "n-_22ABC"},
                                {"\xFF\x01", "n-_FF_01"},
                            });
}

}  // namespace
}  // namespace fxref
