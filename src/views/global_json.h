// The global table as the JSON document's "global" member: every definition with
// what it calls and who calls it, the COMMON blocks with the units that declare them,
// the externals defined nowhere, the subroutines, functions and ENTRYs nobody calls and
// the names defined more than once, its strings written as the views write them
// (appendJson). docs/fxref-json.schema.json describes its form.
#pragma once

#include <string>
#include <string_view>

#include "global/global_table.h"

namespace fxref {

// The value of the "global" member: an object, its members on lines of their own
// indented by one blank, each item of an array on a line indented by two.
//   {"units":[{"name", "kind", "file", "line", "calls": [names],
//              "called_by": [{"name", "file"}], "entry_of" (an ENTRY's unit)}],
//    "common_blocks":[{"name", "units": [names], "layouts_differ", "note"}],
//    "undefined":[names], "never_called":[names], "defined_more_than_once":[names]}
// One item in "units" for each definition, in the order the table holds them; an
// ENTRY's calls are those of the unit it belongs to. A block's "note" says where its
// layouts differ, and is there only when they do.
std::string globalJson(const global::GlobalTable& table);

}  // namespace fxref
