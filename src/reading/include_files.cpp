/*
 * Keeps the open included files as a stack: depth_ counts the levels in use, and the entries of
 * levels_ beyond it are closed files kept for reuse. An open builds candidate paths in turn, and
 * raises depth_ only once a file has opened and proved not to be open already. The path stored
 * with each level then gives the first directory searched for the next nested name. Closing steps
 * back one level, and refusals come back as outcomes that can be worded as notices.
 */
#include "reading/include_files.h"

#include "platform/failure_codes.h"

namespace fxref {
namespace {

// The slash is kept, so a name can be appended directly: "src/a.f" gives "src/", and "a.f" gives
// an empty text.
std::string_view directoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

}  // namespace

IncludeFiles::Outcome IncludeFiles::open(std::string_view name, const SourceFile& program,
                                         std::string_view programPath) {
  if (depth_ == MAX_DEPTH) return {Refusal::TooDeep};
  // This may move the levels, so references and views into them are taken only afterwards.
  if (static_cast<int>(levels_.size()) == depth_) levels_.push_back({makeSource_(), {}});
  Level& level = levels_[static_cast<std::size_t>(depth_)];
  const std::string_view includer =
      depth_ == 0 ? programPath : std::string_view(levels_[depth_ - 1].path);

  const bool absolute = name.starts_with('/');
  const std::size_t places = absolute ? 1 : 1 + directories_.size();
  for (std::size_t place = 0; place < places; ++place) {
    if (absolute) {
      candidate_ = name;
    } else if (place == 0) {
      candidate_ = directoryOf(includer);
      candidate_ += name;
    } else {
      candidate_ = directories_[place - 1];
      // "inc" and "x.h" give "inc/x.h"; an empty directory gives "x.h", not "/x.h".
      if (!candidate_.empty() && !candidate_.ends_with('/')) candidate_ += '/';
      candidate_ += name;
    }
    try {
      level.file->open(candidate_);
    } catch (const PlatformFailure& failure) {
      if (failure.code == FILE_NOT_FOUND || failure.code == BAD_FILE_NUMBER) continue;
      if (failure.code == SOURCE_IS_PRINTER_FILE) return {Refusal::IsAnOutput, failure.code};
      return {Refusal::CannotBeOpened, failure.code};
    }
    // depth_ is not yet raised, so the new file is not compared with itself.
    if (isOpenAlready(*level.file, program)) {
      level.file->close();
      return {Refusal::IncludesItself};
    }
    level.path = candidate_;
    ++depth_;
    return {Refusal::None};
  }
  return {Refusal::NotFound};
}

bool IncludeFiles::isOpenAlready(const SourceFile& file, const SourceFile& program) const {
  const std::optional<SourceIdentity> identity = file.identity();
  if (!identity) return false;
  // identity holds a value here, so a program without one compares unequal.
  if (program.identity() == identity) return true;
  for (int i = 0; i < depth_; ++i) {
    if (levels_[static_cast<std::size_t>(i)].file->identity() == identity) return true;
  }
  return false;
}

void IncludeFiles::closeCurrent() {
  if (depth_ == 0) return;
  // Lowered before the close, so a close that throws still leaves the level and closeAll comes to
  // an end.
  --depth_;
  // A file read to its end, or given up, loses nothing when closing it fails.
  try {
    levels_[static_cast<std::size_t>(depth_)].file->close();
  } catch (const PlatformFailure&) {
  }
}

void IncludeFiles::closeAll() {
  while (depth_ > 0) closeCurrent();
}

std::string IncludeFiles::notice(std::string_view name, Outcome outcome) {
  std::string text = "**** INCLUDE FILE '";
  text += name;
  text += "' ";
  switch (outcome.refusal) {
    case Refusal::None:
      break;
    case Refusal::NotFound:
      text += "NOT FOUND";
      break;
    case Refusal::CannotBeOpened:
      text += "CANNOT BE READ: ERROR=" + std::to_string(outcome.code);
      break;
    case Refusal::IncludesItself:
      text += "INCLUDES ITSELF: NOT READ";
      break;
    case Refusal::TooDeep:
      text += "NESTED MORE THAN " + std::to_string(MAX_DEPTH) + " DEEP: NOT READ";
      break;
    case Refusal::CannotBeRead:
      text += "CANNOT BE READ ON: ERROR=" + std::to_string(outcome.code) + ", THE REST LEFT OUT";
      break;
    case Refusal::HoldsNoText:
      text += "HOLDS NO TEXT (NOTHING BUT NUL BYTES): THE REST LEFT OUT";
      break;
    case Refusal::IsAnOutput:
      text += "IS WRITTEN BY THIS RUN: NOT READ";
      break;
  }
  return text;
}

}  // namespace fxref
