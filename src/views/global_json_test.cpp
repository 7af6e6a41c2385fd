/*
 * Compares the text globalJson builds, byte for byte, for a filled table and an empty one, so
 * order, commas, blanks and line ends are all fixed here. The last test puts file names with
 * awkward bytes through appendJson and then through a whole table.
 */
#include "views/global_json.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/global_fixture.h"
#include "views/text_forms.h"

namespace fxref::global {
namespace {

TEST(GlobalJsonTest, TheTableOfThreeFilesWhole) {
  const GlobalTable table = test_support::globalTableOf(test_support::globalFixture());
  // FCN is defined in b.f and in sub/c.f, and both items list MAIN as caller. FCN2 repeats the
  // calls of FCN, the unit it belongs to. MAIN and INIT have no caller either, but a PROGRAM and a
  // BLOCK DATA are not listed as never called.
  EXPECT_EQ(globalJson(table),
            "{\"units\":[\n"
            "  {\"name\":\"MAIN\",\"kind\":\"PROGRAM\",\"file\":\"a.f\",\"line\":1,"
            "\"calls\":[\"SOLVE\",\"FCN\",\"NOWHERE\"],\"called_by\":[]},\n"
            "  {\"name\":\"SOLVE\",\"kind\":\"SUBROUTINE\",\"file\":\"b.f\",\"line\":1,"
            "\"calls\":[\"FCN2\"],\"called_by\":[{\"name\":\"MAIN\",\"file\":\"a.f\"}]},\n"
            "  {\"name\":\"FCN\",\"kind\":\"SUBROUTINE\",\"file\":\"b.f\",\"line\":5,"
            "\"calls\":[\"NOWHERE\"],\"called_by\":[{\"name\":\"MAIN\",\"file\":\"a.f\"}]},\n"
            "  {\"name\":\"FCN2\",\"kind\":\"ENTRY\",\"file\":\"b.f\",\"line\":9,"
            "\"calls\":[\"NOWHERE\"],\"called_by\":[{\"name\":\"SOLVE\",\"file\":\"b.f\"}],"
            "\"entry_of\":\"FCN\"},\n"
            "  {\"name\":\"LONELY\",\"kind\":\"FUNCTION\",\"file\":\"b.f\",\"line\":12,"
            "\"calls\":[],\"called_by\":[]},\n"
            "  {\"name\":\"INIT\",\"kind\":\"BLOCK DATA\",\"file\":\"b.f\",\"line\":16,"
            "\"calls\":[],\"called_by\":[]},\n"
            "  {\"name\":\"FCN\",\"kind\":\"SUBROUTINE\",\"file\":\"sub/c.f\",\"line\":1,"
            "\"calls\":[],\"called_by\":[{\"name\":\"MAIN\",\"file\":\"a.f\"}]}],\n"
            " \"common_blocks\":[\n"
            "  {\"name\":\"LEN\",\"units\":[\"MAIN\",\"FCN\",\"INIT\"],\"layouts_differ\":true,"
            "\"note\":\"length 40 and 44 bytes\"},\n"
            "  {\"name\":\"\",\"units\":[\"MAIN\",\"FCN\"],\"layouts_differ\":false}],\n"
            " \"undefined\":[\"NOWHERE\"],\n"
            " \"never_called\":[\"LONELY\"],\n"
            " \"defined_more_than_once\":[\"FCN\"]}");
}

TEST(GlobalJsonTest, AnEmptyTableHasEveryMember) {
  EXPECT_EQ(globalJson(GlobalTable{}),
            "{\"units\":[],\n \"common_blocks\":[],\n \"undefined\":[],\n \"never_called\":[],\n"
            " \"defined_more_than_once\":[]}");
}

TEST(GlobalJsonTest, FileNamesAreEscapedAsTheViewsEscapeThem) {
  const struct {
    std::string bytes;
    std::string json;
  } cases[] = {
      {"plain/a.f", "plain/a.f"},
      {"q\"b\\s", "q\\\"b\\\\s"},
      {std::string("t\tn\n\x7f", 5), "t\\u0009n\\u000A\\u007F"},
      {"\xe9\xff", "\xc3\xa9\xc3\xbf"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJson(out, c.bytes);
    EXPECT_EQ(out, c.json) << c.bytes;
    GlobalTable table;
    UnitSummary s;
    s.kind = UnitKind::Subroutine;
    s.unit = {"S", c.bytes, 1};
    table.add(s);
    // The closing quote is part of the search, so a file name with anything added after it would
    // not match.
    EXPECT_NE(globalJson(table).find("\"file\":\"" + c.json + "\""), std::string::npos) << c.bytes;
  }
}

}  // namespace
}  // namespace fxref::global
