/*
 * Builds the cross reference as JSON text in text_ and hands it to the document in pieces, so that
 * a large run is not held in memory. The calls must come in the order begin, unitEnds for each
 * unit, finish: begin creates the document and leaves the "units" array open, unitEnds adds an
 * object to it, and finish closes both. writeFacts and writeRoles write into the same buffer in
 * the middle of a name's object, and only in the FORTRAN 77 reading.
 */
#include "views/json_view.h"

#include "views/text_forms.h"

namespace fxref {
namespace {

constexpr std::size_t WRITE_CHUNK = 1 << 16;

void appendString(std::string& out, std::string_view text) {
  out += '"';
  appendJson(out, text);
  out += '"';
}

}  // namespace

void JsonView::begin(std::string_view programName, bool fortran77) {
  fortran77_ = fortran77;
  document_ = place_.create(name_);
  std::string head = "{\"version\":";
  appendNumber(head, VERSION);
  head += ",\"program\":";
  appendString(head, programName);
  head += ",\"units\":[";
  text_.append(head);
}

void JsonView::unitEnds(UnitRecord& unit) {
  if (!unit.printed()) return;
  // The comma goes before a unit, not after it, and a unit without a page has returned already, so
  // skipped units leave no stray comma.
  std::string head = firstUnit_ ? "\n {" : ",\n {";
  firstUnit_ = false;
  head += "\"name\":";
  appendString(head, unit.title());
  head += ",\"first_line\":";
  appendNumber(head, unit.firstLine());
  head += ",\"last_line\":";
  appendNumber(head, unit.lastLine());
  head += ",\"not_recorded\":";
  appendNumber(head, unit.notRecorded());
  head += ",\"names\":[";
  text_.append(head);
  for (std::size_t position = 0; position < unit.nameCount(); ++position) {
    const UnitRecord::Name& name = unit.name(position);
    // Room for the markup, the name in its longest form, and each reference's two
    // numbers (sizeof(Digits) counted for each) and their commas.
    char* out = text_.room(48 + MAX_FORM_BYTES * name.text.size() +
                           2 * (sizeof(Digits) + 1) * name.references.size());
    out = put(out, position == 0 ? "\n  {\"name\":\"" : ",\n  {\"name\":\"");
    out = writeJson(out, name.text);
    out = put(out, "\",");
    if (fortran77_) {
      // writeFacts takes room in the same buffer, so the text so far is committed first and a new
      // pointer is taken afterwards; the old one must not be used again. The same holds around
      // writeRoles.
      text_.commit(out);
      writeFacts(name);
      out = text_.room(32 + 2 * (sizeof(Digits) + 1) * name.references.size());
    }
    out = put(out, "\"statements\":[");
    for (std::size_t i = 0; i < name.references.size(); ++i) {
      if (i > 0) *out++ = ',';
      out = put(out, unit.statementDigits(name.references[i].statement));
    }
    out = put(out, "],\"lines\":[");
    for (std::size_t i = 0; i < name.references.size(); ++i) {
      if (i > 0) *out++ = ',';
      out = put(out, unit.lineDigits(name.references[i].line));
    }
    if (fortran77_) {
      out = put(out, "],\"roles\":[");
      text_.commit(out);
      writeRoles(name);
      out = text_.room(8);
    }
    out = put(out, "]}");
    text_.commit(out);
    // Tested after each name, so the buffer can pass WRITE_CHUNK by one name's text, however many
    // names the unit has.
    if (text_.size() >= WRITE_CHUNK) {
      document_->write(text_.view());
      text_.clear();
    }
  }
  text_.append("]}");
  if (text_.size() >= WRITE_CHUNK) {
    document_->write(text_.view());
    text_.clear();
  }
}

void JsonView::writeFacts(const UnitRecord::Name& name) {
  const std::string_view nameClass = wordClass(name);
  // The fixed markup comes to at most 59 bytes, within the 64; each attribute adds two quotes and
  // perhaps a comma, within its 4. Longer keys need larger numbers here.
  std::size_t size = 64 + MAX_FORM_BYTES * (nameClass.size() + name.type.size());
  for (const std::string& attribute : name.attributes) size += 4 + MAX_FORM_BYTES * attribute.size();
  char* out = text_.room(size);
  out = writeJson(put(out, "\"class\":\""), nameClass);
  // A name that is not known still gets all four keys, with an empty type, false and an empty
  // array.
  out = writeJson(put(out, "\",\"type\":\""), name.known ? name.type : std::string_view());
  out = put(out, name.known && name.implicitType ? "\",\"implicit_type\":true,\"attributes\":["
                                                  : "\",\"implicit_type\":false,\"attributes\":[");
  if (name.known) {
    bool first = true;
    for (const std::string& attribute : name.attributes) {
      out = put(out, first ? "\"" : ",\"");
      first = false;
      out = writeJson(out, attribute);
      *out++ = '"';
    }
  }
  text_.commit(put(out, "],"));
}

void JsonView::writeRoles(const UnitRecord::Name& name) {
  // The longest role's name, its quotes and a comma.
  char* out = text_.room(20 * name.references.size());
  for (std::size_t i = 0; i < name.references.size(); ++i) {
    if (i > 0) *out++ = ',';
    *out++ = '"';
    out = put(out, roleName(name.references[i].role));
    *out++ = '"';
  }
  text_.commit(out);
}

void JsonView::finish(bool complete) {
  // Nothing to end when begin was not called, or when finish has already run.
  if (!document_) return;
  text_.append(firstUnit_ ? "]" : "\n]");
  text_.append(complete ? ",\"complete\":true}\n" : ",\"complete\":false}\n");
  document_->write(text_.view());
  text_.clear();
  document_->close();
  document_.reset();
}

}  // namespace fxref
