// A plain model of what reaches the paper, for the tests and fuzz targets that check
// printed bytes: the line model of the printer, byte by byte, as plainly as it can be
// said, and the printer steps of a run, each a list of printer operations that the
// line model turns into bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fxref::test_support {

// One printer operation.
struct ModelOp {
  enum Kind {
    Text,    // a text item: a line end first when it does not fit on a non-empty line
    Number,  // a number field: no fit test
    Blanks,  // indentation: the blanks taken modulo the width, no fit test
  };
  Kind kind;
  std::string payload;  // the text, the formatted number, or the blanks
  bool lineEnd = false;
};

struct ModelStep {
  int site;
  std::vector<ModelOp> ops;
};

// The number field "#####": up to five digits right-aligned, more as "%" and the digits.
inline std::string numberField(int number) {
  const std::string digits = std::to_string(number);
  if (digits.size() > 5) return "%" + digits;
  return std::string(5 - digits.size(), ' ') + digits;
}

// The line model at a width: the count of characters of code 32 or more on the
// current line, a line end (CR LF) as soon as it reaches the width, CR setting it back
// to 0; a text item longer than the room left on a non-empty line goes on a new line.
class LineModel {
 public:
  explicit LineModel(int width) : width_(width) {}

  // A text item, with the fit test.
  void text(std::string_view item) {
    if (count_ > 0 && static_cast<int>(item.size()) > width_ - count_) lineEnd();
    put(item);
  }
  // Bytes sent as they are, without the fit test (a number field).
  void put(std::string_view bytes) {
    for (const char c : bytes) {
      paper_.push_back(c);
      const auto code = static_cast<unsigned char>(c);
      if (code == '\r') {
        count_ = 0;
      } else if (code >= 32 && ++count_ == width_) {
        lineEnd();
      }
    }
  }
  // Indentation: count blanks taken modulo the width.
  void blanks(std::size_t count) { put(std::string(count % width_, ' ')); }
  void lineEnd() {
    paper_ += "\r\n";
    count_ = 0;
  }

  void perform(const ModelOp& op) {
    switch (op.kind) {
      case ModelOp::Text:
        text(op.payload);
        break;
      case ModelOp::Number:
        put(op.payload);
        break;
      case ModelOp::Blanks:
        blanks(op.payload.size());
        break;
    }
    if (op.lineEnd) lineEnd();
  }

  const std::string& paper() const { return paper_; }

 private:
  int width_;
  std::string paper_;
  int count_ = 0;
};

}  // namespace fxref::test_support
