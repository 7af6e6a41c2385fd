/*
 * Turns the argument list of a run into a RunOptions, or into an EarlyExit holding a status and a
 * text when help or the version is asked for or the command line is wrong. One pass over the
 * arguments gathers programs and option values, and small parsers check the numeric values,
 * answering nothing for text they refuse. Rules that join two options are tested only after that
 * pass, so options may come in either order. The first problem met ends the work and is the only
 * one reported.
 */
#include "driver/command_line.h"

#include <cstdlib>

#include "platform/cp437.h"

namespace fxref {
namespace {

// Printed after "fxref VERSION" by --version.
constexpr std::string_view COPYRIGHT =
    "Copyright (C) 2026 the fxref authors.\n"
    "License MIT: <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Plain text, joined to nothing it describes: the limits and defaults quoted here are typed by
// hand. A change to a range tested by the parsers below has to be repeated here and in the range
// texts used by the error messages.
constexpr std::string_view HELP =
    "fxref lists a fixed-form FORTRAN program on the printer, a number before the first\n"
    "line of every statement, and prints for every program unit a cross-reference page:\n"
    "every word of the unit in byte order with the numbers of the statements using it.\n"
    "\n"
    "The program asks PROGRAM TO XREF: and opens the reply with .FOR appended.\n"
    "\n"
    "  PROGRAM                  the first reply, as if typed (PROG opens PROG.FOR); a\n"
    "                           file's own name (covar.f, src/DGESVD.FOR) opens that file\n"
    "  FILE...                  several programs: each is listed as a run of its own, in\n"
    "                           the order given, and nothing is asked\n"
    "  --output-dir DIR         each FILE into its own printer file, DIR/FILE.PRN (the\n"
    "                           directory part of FILE kept below DIR)\n"
    "  -j N, --jobs N           with --output-dir, N files at a time (default: the number\n"
    "                           of processors)\n"
    "  --printer DEST           where the printed output goes (default: the file LPT1.PRN):\n"
    "                             PATH      a file (its old contents kept until the\n"
    "                                       first byte is printed) or a device\n"
    "                             -         standard output; the dialogue goes to standard error\n"
    "                             |COMMAND  a pipe into COMMAND, e.g. '|lp -o raw'\n"
    "  --printer-timeout SECONDS\n"
    "                           a printer that accepts nothing for SECONDS has timed out;\n"
    "                           from 0.001 to 31536000 (365 days), default 30\n"
    "  --f77                    read the program as FORTRAN 77 compilers do: * ! D in\n"
    "                           column 1 and blank lines are comments, ! ends a line,\n"
    "                           DEC tab format, names in either case, a unit ends at its\n"
    "                           END statement only (not END IF, END DO), INCLUDE lines;\n"
    "                           its cross reference has every word whole, without limit,\n"
    "                           each use marked with what it does\n"
    "  -I DIR                   with --f77: look for INCLUDE files in DIR too, after the\n"
    "                           including file's own directory; in the order given\n"
    "  --names                  with --f77: the cross reference holds only the unit's\n"
    "                           names and labels, each name with its class and type,\n"
    "                           then the names never used and the labels never referenced\n"
    "  --numbers KIND           with --f77: statements (default) numbers the statements;\n"
    "                           lines gives every listed line and every reference its\n"
    "                           line in its own file, so that an editor can jump to it\n"
    "  --columns N              the statement field ends at column N, from 7 to 255\n"
    "                           (default 72; 80 and 132 are common)\n"
    "  --html DIR               also writes DIR/index.html and a page for each unit: its\n"
    "                           listing, each word a link to its row of the unit's table\n"
    "  --json FILE              also writes the cross reference as JSON to FILE (- for\n"
    "                           standard output); with either, the run asks nothing;\n"
    "                           over several FILEs, a folder DIR/FILE for each and one\n"
    "                           index of them, and one JSON document of them all\n"
    "  --help, --version        this text; the version and the license\n"
    "\n"
    "In a terminal the 80x25 console is shown at the top left of the screen. When\n"
    "standard input or output is not a terminal, or the listing goes to standard\n"
    "output, the dialogue is a plain transcript and replies are read line by line\n"
    "from standard input.\n"
    "With PROGRAM on the command line and standard input not a terminal, a run that\n"
    "ends normally writes nothing to the console.\n"
    "SOURCE_DATE_EPOCH, when set, fixes the date and time of the page header (UTC).\n"
    "\n"
    "Exit status: 0 the whole program was listed; 1 the operator ended the run (END);\n"
    "2 the run stopped after an error or at the end of the input; 3 the error trap\n"
    "itself failed, or the console could not be written or read; 4 the run ended but\n"
    "printed output could not be delivered (the printer command failed); 5 the run\n"
    "ended but the listing is incomplete (an INCLUDE file could not be read); 64 bad\n"
    "command line; 128+N ended by signal N; 141 the reader of standard output or the\n"
    "printer command quit. Over several files, the gravest of the files' statuses:\n"
    "the highest, with 5 graver than 0 only.\n";

// Wording for the refusal message only; the test itself compares with MIN_TIMEOUT_SECONDS and
// MAX_TIMEOUT_SECONDS, so the two must be kept in step.
constexpr std::string_view TIMEOUT_RANGE = "from 0.001 to 31536000 (365 days)";
// As with the time-out, the test uses ReadingOptions::MIN_LAST_COLUMN and MAX_LAST_COLUMN, not
// this text.
constexpr std::string_view COLUMNS_RANGE = "from 7 to 255";

// Builds "fxref: ", the message and a line end, followed by USAGE, and returns it with EXIT_USAGE.
// The text goes into the last member of EarlyExit, whereas --help and --version fill the middle
// one and leave the last empty.
EarlyExit usageError(std::string_view message) {
  std::string text = "fxref: ";
  text += message;
  text += '\n';
  text += USAGE;
  return {EXIT_USAGE, {}, std::move(text)};
}

// The time-out in whole milliseconds, or nothing when the text is not a number of
// seconds in the range.
std::optional<std::chrono::milliseconds> parseTimeout(const std::string& text) {
  // Digits with at most one decimal point, as strictly as a column is read: no blank,
  // sign, exponent or hexadecimal form that strtod would take as well.
  const std::size_t point = text.find('.');
  // Three refusals: a character that is neither digit nor point, a second point, and no digit at
  // all. So "1.2.3", "." and the empty text fail here, while "5", ".5" and "5." go on to the
  // conversion.
  if (text.find_first_not_of("0123456789.") != std::string::npos ||
      (point != std::string::npos && text.find('.', point + 1) != std::string::npos) ||
      text.find_first_of("0123456789") == std::string::npos) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // The range tests are written as negated comparisons, so a value that compares false with
  // everything would be refused too. A text such as "0" passes the character tests and is stopped
  // here by the lower limit.
  if (text.empty() || *end != '\0' || !(seconds >= MIN_TIMEOUT_SECONDS) ||
      !(seconds <= MAX_TIMEOUT_SECONDS)) {
    return std::nullopt;
  }
  // Adding 0.5 before the cast, which cuts off the fraction, rounds to the nearest millisecond:
  // "0.0016" gives 1.6 + 0.5 = 2.1 and so 2, where a bare cast would give 1.
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
}

// The last column of the statement field, or nothing when the text is not a whole
// number in the range.
std::optional<int> parseColumn(const std::string& text) {
  // These tests must come before std::stoi, which throws on text without digits or on a number too
  // large for int. With three digits at most the value cannot pass 999. Leading zeros are
  // accepted: "072" is column 72.
  if (text.empty() || text.size() > 3 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int column = std::stoi(text);
  if (column < ReadingOptions::MIN_LAST_COLUMN || column > ReadingOptions::MAX_LAST_COLUMN) {
    return std::nullopt;
  }
  return column;
}

// The number of files at a time, or nothing when the text is not one from 1 to MAX_JOBS.
std::optional<int> parseJobs(const std::string& text) {
  // The limit of four characters keeps the number at 9999 or below, so strtol cannot overflow.
  // Empty text gets past this test and is refused after the conversion.
  if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > 4) {
    return std::nullopt;
  }
  char* end = nullptr;
  const long jobs = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || jobs < 1 || jobs > MAX_JOBS) return std::nullopt;
  return static_cast<int>(jobs);
}

// A bar and nothing but blanks would run an empty command and throw the listing away.
bool isEmptyCommand(std::string_view destination) {
  // The destination must not be empty, since its first character is read unconditionally; the
  // caller refuses an empty value first. For "|" alone the search starts at the end of the text
  // and finds nothing, so the answer is true; for "| lp" it stops at the "l" and the answer is
  // false.
  return destination[0] == '|' &&
         destination.find_first_not_of(" \t\n\r\f\v", 1) == std::string_view::npos;
}

}  // namespace

// Returns the options when the whole command line holds together, otherwise an EarlyExit.
// Arguments are handled strictly from left to right, so a --help ahead of a bad option still gives
// the help, and one after it is never reached. When an option with a single value is repeated, the
// last value stands; -I directories add up in the order given.
std::variant<RunOptions, EarlyExit> parseCommandLine(std::span<const std::string_view> arguments,
                                                     std::string_view version) {
  RunOptions options;
  std::vector<std::string> programs;
  bool optionsEnded = false;
  // Needed because "--numbers statements" leaves fileLineNumbers false, just as if the option had
  // not been given; the check for --f77 after the loop must tell the two apart.
  bool numbersGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" counts as a program, not as an option, and so does an empty argument. After "--"
    // everything is a program, a second "--" included.
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      programs.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--f77") {
      options.reading.fortran77 = true;
      continue;
    }
    if (argument == "--names") {
      options.reading.namesOnly = true;
      continue;
    }
    if (argument.starts_with("-I")) {
      // -I DIR or -IDIR, as compilers take it.
      std::string directory(argument.substr(2));
      if (argument.size() == 2) {
        if (i + 1 == arguments.size()) return usageError("-I needs a directory");
        // Takes the next argument whatever it looks like and steps over it, so the loop does not
        // read it again as a program or option.
        directory = arguments[++i];
      }
      if (directory.empty()) return usageError("-I needs a directory");
      options.reading.includeDirectories.push_back(std::move(directory));
      continue;
    }
    if (argument == "--help") {
      std::string text(USAGE);
      text += '\n';
      text += HELP;
      return EarlyExit{0, std::move(text), {}};
    }
    if (argument == "--version") {
      std::string text = "fxref ";
      text += version;
      text += '\n';
      text += COPYRIGHT;
      return EarlyExit{0, std::move(text), {}};
    }

    // An option with a value: "NAME VALUE" or "NAME=VALUE", and -jN.
    const std::size_t equals = argument.find('=');
    // Without an equals sign the position is npos and the name is the whole argument. The split is
    // at the first equals sign, so "--html=a=b" has the value "a=b".
    std::string_view name = argument.substr(0, equals);
    // True for "-j4", but not for "-j" or "-j=4", whose name is just "-j" and which take the
    // ordinary paths below. A hyphen in third place is excluded, so "-j-4" is reported as an
    // unknown option.
    const bool joinedJobs = name.size() > 2 && name.starts_with("-j") && name[2] != '-';
    if (joinedJobs) name = "-j";
    // Flags without a value were matched whole above, so a form such as "--f77=yes" arrives here
    // and is refused as unknown. A new option with a value must be added to this list and to the
    // chain below, whose last branch takes whatever is left as --printer-timeout.
    if (name != "--printer" && name != "--printer-timeout" && name != "--output-dir" &&
        name != "-j" && name != "--jobs" && name != "--html" && name != "--json" &&
        name != "--columns" && name != "--numbers") {
      return usageError("unknown option '" + visibleName(argument) + "'");
    }
    std::string value;
    if (joinedJobs) {
      value = argument.substr(2);
    } else if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is the value even when it begins with a hyphen, which is what lets
      // "--json -" and "--printer -" name standard output.
      value = arguments[++i];
    } else {
      return usageError(std::string(name) + " needs a value");
    }

    if (name == "--printer") {
      // Refusing an empty destination also keeps an empty options.printer free to mean that
      // --printer was not given, which the checks after the loop rely on.
      if (value.empty()) return usageError("--printer needs a destination");
      if (isEmptyCommand(value)) return usageError("--printer '|' needs a command after the bar");
      options.printer = std::move(value);
    } else if (name == "--columns") {
      const std::optional<int> column = parseColumn(value);
      if (!column) {
        return usageError("--columns takes a column " + std::string(COLUMNS_RANGE) + ", not '" +
                          visibleName(value) + "'");
      }
      options.reading.lastColumn = *column;
    } else if (name == "--numbers") {
      if (value != "statements" && value != "lines") {
        return usageError("--numbers takes statements or lines, not '" + visibleName(value) + "'");
      }
      options.reading.fileLineNumbers = value == "lines";
      numbersGiven = true;
    } else if (name == "--output-dir") {
      if (value.empty()) return usageError("--output-dir needs a directory");
      options.outputDirectory = std::move(value);
    } else if (name == "-j" || name == "--jobs") {
      // Stays unset unless the option is given, so the check after the loop can tell whether a
      // number of jobs was asked for.
      options.jobs = parseJobs(value);
      if (!options.jobs) {
        return usageError(std::string(name) + " takes a number of files at a time from 1 to " +
                          std::to_string(MAX_JOBS) + ", not '" + visibleName(value) + "'");
      }
    } else if (name == "--html") {
      if (value.empty()) return usageError("--html needs a folder");
      options.html = std::move(value);
    } else if (name == "--json") {
      if (value.empty()) return usageError("--json needs a file, or - for standard output");
      options.json = std::move(value);
    } else {
      const std::optional<std::chrono::milliseconds> timeout = parseTimeout(value);
      if (!timeout) {
        return usageError("--printer-timeout takes a number of seconds " +
                          std::string(TIMEOUT_RANGE) + ", not '" + visibleName(value) + "'");
      }
      options.printerTimeout = *timeout;
    }
  }
  // INCLUDE lines are read in the FORTRAN 77 reading only: a directory for them would
  // be searched by nothing.
  if (!options.reading.includeDirectories.empty() && !options.reading.fortran77) {
    return usageError("-I needs --f77: INCLUDE lines are read in the FORTRAN 77 reading only");
  }
  // The statements' classes and the file lines of included files are the FORTRAN 77
  // reading's.
  if (options.reading.namesOnly && !options.reading.fortran77) {
    return usageError("--names needs --f77: the names are told apart in the FORTRAN 77 reading only");
  }
  if (numbersGiven && !options.reading.fortran77) {
    return usageError("--numbers needs --f77: the default reading numbers statements only");
  }
  if (options.outputDirectory && !options.printer.empty()) {
    return usageError("--printer and --output-dir cannot be given together");
  }
  // Onto one printer the files are listed one after the other: files at a time would
  // be asked for and not given.
  if (options.jobs && !options.outputDirectory) {
    return usageError("-j needs --output-dir: onto one printer the files are listed one after the other");
  }
  if (options.outputDirectory && programs.empty()) {
    return usageError("--output-dir needs the FILEs to list");
  }
  // A single program without --output-dir goes into options.program; several, or even one with
  // --output-dir, go into options.files. With no programs both stay empty.
  if (programs.size() == 1 && !options.outputDirectory) {
    options.program = std::move(programs.front());
  } else {
    options.files = std::move(programs);
  }
  // Must follow the split above, since it looks at both places where a program may have been put.
  if ((options.html || options.json) && !options.program && options.files.empty()) {
    return usageError("--html and --json need the PROGRAM: a run with views asks nothing");
  }
  // An unset options.json never equals "-", so this needs no separate test that --json was given.
  if (options.json == "-" && options.printer == "-") {
    return usageError("--json - and --printer - cannot both write standard output");
  }
  return options;
}

}  // namespace fxref
