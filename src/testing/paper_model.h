// A plain model of what reaches the paper, for the tests and fuzz targets that check a
// whole run's printing: the printer steps of a run, each a list of printer operations,
// and the line model of the printer that turns them into bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/run_record.h"

namespace fxref::test_support {

inline constexpr int MODEL_WIDTH = LISTING_WIDTH;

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

// The line model: the count of characters of code 32 or more on the current line, a
// line end (CR LF) as soon as it reaches the width, CR setting it back to 0.
class LineModel {
 public:
  void perform(const ModelOp& op) {
    if (op.kind == ModelOp::Text && count_ > 0 &&
        static_cast<int>(op.payload.size()) > MODEL_WIDTH - count_) {
      lineEnd();
    }
    if (op.kind == ModelOp::Blanks) {
      put(std::string(op.payload.size() % MODEL_WIDTH, ' '));
    } else {
      put(op.payload);
    }
    if (op.lineEnd) lineEnd();
  }
  const std::string& paper() const { return paper_; }

 private:
  void put(std::string_view bytes) {
    for (const char c : bytes) {
      paper_.push_back(c);
      const auto code = static_cast<unsigned char>(c);
      if (code == '\r') {
        count_ = 0;
      } else if (code >= 32 && ++count_ == MODEL_WIDTH) {
        lineEnd();
      }
    }
  }
  void lineEnd() {
    paper_ += "\r\n";
    count_ = 0;
  }

  std::string paper_;
  int count_ = 0;
};

}  // namespace fxref::test_support
