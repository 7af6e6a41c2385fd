/*
 * Sorts a command-line name into a form by its slash and dots, asking findable only when these
 * leave doubt; fileNameOf later turns that form into the name to open.
 */
#include "driver/program_argument.h"

#include "core/run_record.h"
#include "driver/read_reply.h"

namespace fxref {
namespace {

std::optional<std::string> replyFileName(std::string_view argument) {
  std::optional<std::string> reply = parseReply(argument);
  if (reply) *reply += SOURCE_EXTENSION;
  return reply;
}

}  // namespace

ProgramArgument resolveProgramArgument(std::string_view argument, const Findable& findable) {
  const std::string text(argument);
  const std::size_t slash = argument.rfind('/');
  // Only the part after the last slash is searched for a dot, so ../SAMPLE counts as having no
  // extension.
  const std::string_view last =
      slash == std::string_view::npos ? argument : argument.substr(slash + 1);
  const bool hasExtension = last.find('.') != std::string_view::npos;
  if (slash == std::string_view::npos && !hasExtension) return {ProgramArgument::Form::Reply, text};
  if (findable(text)) return {ProgramArgument::Form::File, text};
  // A refused reply is never looked up. The result keeps the bare argument, not the name found,
  // because fileNameOf appends the extension itself.
  if (const std::optional<std::string> replied = replyFileName(argument);
      replied && findable(*replied)) {
    return {ProgramArgument::Form::Reply, text};
  }
  return {hasExtension ? ProgramArgument::Form::File : ProgramArgument::Form::Reply, text};
}

std::optional<std::string> fileNameOf(const ProgramArgument& argument) {
  if (argument.form == ProgramArgument::Form::File) return argument.text;
  return replyFileName(argument.text);
}

}  // namespace fxref
