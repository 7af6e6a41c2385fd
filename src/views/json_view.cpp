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

void JsonView::begin(std::string_view programName) {
  document_ = place_.create(name_);
  text_ = "{\"program\": ";
  appendString(text_, programName);
  text_ += ", \"units\": [";
}

void JsonView::unitEnds(UnitRecord& unit) {
  if (!unit.printed()) return;
  std::string& out = text_;
  out += firstUnit_ ? "\n {" : ",\n {";
  firstUnit_ = false;
  out += "\"name\": ";
  appendString(out, unit.title());
  out += ", \"first_line\": ";
  appendNumber(out, unit.firstLine());
  out += ", \"last_line\": ";
  appendNumber(out, unit.lastLine());
  out += ", \"not_recorded\": ";
  appendNumber(out, unit.notRecorded());
  out += ", \"names\": [";
  for (std::size_t position = 0; position < unit.nameCount(); ++position) {
    const UnitRecord::Name& name = unit.name(position);
    out += position == 0 ? "\n  {\"name\": " : ",\n  {\"name\": ";
    appendString(out, name.text);
    out += ", \"statements\": [";
    for (std::size_t i = 0; i < name.references.size(); ++i) {
      if (i > 0) out += ", ";
      appendNumber(out, name.references[i].statement);
    }
    out += "], \"lines\": [";
    for (std::size_t i = 0; i < name.references.size(); ++i) {
      if (i > 0) out += ", ";
      appendNumber(out, name.references[i].line);
    }
    out += "]}";
    if (out.size() >= WRITE_CHUNK) {
      document_->write(out);
      out.clear();
    }
  }
  out += "]}";
  document_->write(out);
  out.clear();
}

void JsonView::finish() {
  if (!document_) return;
  text_ += firstUnit_ ? "]}\n" : "\n]}\n";
  document_->write(text_);
  text_.clear();
  document_->close();
  document_.reset();
}

}  // namespace fxref
