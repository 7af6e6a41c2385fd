// What a source line is, as a reading of the source decides it for every line read,
// and as the listeners of a run are told it.
#pragma once

namespace fxref {

// A comment is listed without a number and never scanned; a continuation is listed
// without a number and scanned as part of the statement before it; an initial line
// begins a statement, is numbered and scanned.
enum class LineKind { Comment, Continuation, Initial };

}  // namespace fxref
