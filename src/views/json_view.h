// The cross reference as data: one JSON document, written as the run goes,
//
//   {"version": 3, "program": NAME, "units": [
//    {"name": ..., "first_line": ..., "last_line": ..., "not_recorded": ..., "names": [
//     {"name": ..., "statements": [...], "lines": [...]}, ...]}, ...],
//    "complete": true}
//
// In the FORTRAN 77 reading each name also has its "class", "type", "implicit_type"
// and "attributes", and "roles": at the index of each reference, what that use does
// ("declared", "set", "label_referenced" ...).
//
// "complete" is false when the run did not list its program to its end (a signal, a
// failure that stopped it): the units are those listed up to there.
// one entry for each unit that has a printed cross-reference page, its names in the
// page's order, each with the statement numbers of the page and, at the same index,
// the file line each reference was read from. Strings are valid UTF-8 for any bytes
// (see appendJson).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "views/documents.h"
#include "views/text_forms.h"
#include "views/unit_record.h"

namespace fxref {

class JsonView {
 public:
  // The document is created in place under name ("-": standard output).
  JsonView(DocumentPlace& place, std::string name) : place_(place), name_(std::move(name)) {}

  // fortran77: the run reads the FORTRAN 77 way, and each name gets its facts.
  void begin(std::string_view programName, bool fortran77 = false);
  // A unit with a page is written out whole when it ends.
  void unitEnds(UnitRecord& unit);
  // Ends the document: it is valid however the run ended, and says whether the run
  // listed the program to its end.
  void finish(bool complete);

  // The version of the document's form, which its "version" holds.
  static constexpr int VERSION = 3;

 private:
  // A name's "class" to "attributes", and its roles.
  void writeFacts(const UnitRecord::Name& name);
  void writeRoles(const UnitRecord::Name& name);

  DocumentPlace& place_;
  std::string name_;
  std::unique_ptr<Document> document_;
  TextBuffer text_;
  bool firstUnit_ = true;
  bool fortran77_ = false;
};

}  // namespace fxref
