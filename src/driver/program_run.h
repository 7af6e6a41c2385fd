// One program's run, from the machine to its exit status: the printer port, the source
// file, the console and the clock made through the machine, the run's outputs checked
// against its inputs before anything is written, the driver run with the error trap
// (the dialogue) or with the handler of a run that asks nothing, the listener told, and
// everything torn down in order: the source closed, the printer released, the console
// given back, a printer command's own output passed on.
//
// A run of one program says its sentences on standard error itself; a file of a run
// over many files (oneOfMany) says nothing, and hands its sentences back.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/run_listener.h"
#include "driver/exit_status.h"
#include "driver/program_argument.h"
#include "driver/run_driver.h"
#include "platform/machine.h"
#include "reading/reading_options.h"
#include "symbols/unit_tables.h"

namespace fxref {

// What a run, or a run over many files, reads and writes: checked before anything is
// written, so that no output goes over an input or over another output.
struct RunFiles {
  std::vector<std::string> programs;  // the files the programs name
  // The one printer of the run(s), when they have one: its destination as --printer
  // names it (empty for the default printer file, "-" standard output).
  std::optional<std::string> printer;
  // The printer files of a run over many files into a directory: printerFiles[i] is
  // that of programs[i].
  std::vector<std::string> printerFiles;
  std::optional<std::string> json;  // --json FILE ("-": standard output)
  std::optional<std::string> html;  // --html FOLDER
};

// The sentence that refuses the run (without "fxref: "), or none when it may go. Every
// output (the printer's file, the printer files, the JSON file, standard output when it
// is one of them) is compared with the programs and with the others by the file it
// writes into (device and inode; a name that names nothing yet by its resolved path),
// and none of them, nor a program, may lie in the HTML folder. A device (/dev/null) is
// never one of them: writing into it destroys nothing.
std::optional<std::string> refusal(Machine& machine, const RunFiles& files);

// The hint that --f77 reads what showed FORTRAN 77 forms as compilers do (without
// "fxref: "): of one program ("PROG.FOR looks like FORTRAN 77 (END IF ends a unit):
// ..."), or, when total is more than one, of files of so many.
std::string fortran77Hint(const std::string& program, std::size_t files, std::size_t total,
                          const RunDriver::Fortran77Forms& forms);

class ProgramRun {
 public:
  struct Options {
    // The printer destination (--printer's argument, or a printer file); empty for the
    // default printer file.
    std::string printer;
    std::chrono::milliseconds printerTimeout{DEFAULT_PRINTER_TIMEOUT};
    // The program as named on the command line; none: the dialogue asks for it.
    std::optional<ProgramArgument> program;
    ReadingOptions reading;
    // The error trap talks to the operator; otherwise nobody watches the console and
    // the first failure ends the run, told in one sentence at the end.
    bool asks = true;
    // The run's other output, checked against its program and its printer.
    std::optional<std::string> json;
    std::optional<std::string> html;  // the folder of its pages, checked as json is
    // A file of a run over many files, checked beforehand with the others.
    bool oneOfMany = false;
    // Over many files into a directory, the printer files of them all: their directory
    // and their names below it (shared by the files' runs). An INCLUDE line that names
    // one of them is left out, as one that names this run's printer's file is.
    std::string printerDirectory;
    std::shared_ptr<const std::set<std::string>> printerFilesBelow;
  };
  struct Result {
    int status = EXIT_LISTED;
    // Why the run did not list its program to its end, and what it could not write,
    // one sentence a line, without "fxref: "; empty when all went well. A run of one
    // program has said them on standard error already.
    std::string problem;
    // The run's own printer made the file it printed into: none was there before.
    bool madePrinterFile = false;
    // In the default reading, the forms of FORTRAN 77 that the program showed. A run of
    // one program has said the hint already.
    RunDriver::Fortran77Forms fortran77;
  };

  ProgramRun(Machine& machine, Options options);
  ~ProgramRun();

  // Checks the run's outputs against its inputs (refusal); false, said on standard
  // error, when the run must not go on. A file of many is not checked alone.
  bool accepted();

  // Performs the run onto its own printer, which it releases.
  Result run(RunListener& listener = SILENT_LISTENER);
  // Performs the run onto a printer that runs before and after it share: the port is
  // not released, and what its release says is not this run's.
  Result runOnto(SystemPrinterPort& port, RunListener& listener = SILENT_LISTENER);

  // The run fills these tables, which runs one after the other in this process share,
  // rather than tables of its own.
  void lend(UnitTables& tables) { tables_ = &tables; }

  // The printer as a sentence about its failure names it.
  std::string printerName() const;

 private:
  SystemPrinterPort& ownPort();
  Result perform(SystemPrinterPort& port, bool ownPort, RunListener& listener);
  // Says each of the sentences (one a line) on standard error.
  void say(const std::string& sentences) const;
  // The sentence about the failure that ended the run: what failed, the system's
  // reason, what the output holds (up to lastLine, the program's line listed last); a
  // directory named as the program called one.
  std::string failureSaid(const std::string& name, const Failure& failure,
                          const std::optional<Failure>& whileStopping, const SourceFile& source,
                          int lastLine) const;

  Machine& machine_;
  Options options_;
  std::unique_ptr<SystemPrinterPort> port_;  // of a run onto its own printer
  UnitTables* tables_ = nullptr;             // lent; none: the run makes its own
};

}  // namespace fxref
