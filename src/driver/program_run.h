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
  // The one printer of the run(s), when they have one.
  const SystemPrinterPort* printer = nullptr;
  // The printer files of a run over many files into a directory: printerFiles[i] is
  // that of programs[i].
  std::vector<std::string> printerFiles;
  std::optional<std::string> json;  // --json FILE ("-": standard output)
};

// The sentence that refuses the run (without "fxref: "), or none when it may go:
// a program that is the printer's file; a printer file that is a program to be listed;
// a JSON file that is a program, a printer file or the printer's file.
std::optional<std::string> refusal(Machine& machine, const RunFiles& files);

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
    // A file of a run over many files, checked beforehand with the others.
    bool oneOfMany = false;
  };
  struct Result {
    int status = EXIT_LISTED;
    // Why the run did not list its program to its end, and what it could not write,
    // one sentence a line, without "fxref: "; empty when all went well. A run of one
    // program has said them on standard error already.
    std::string problem;
    // The run's own printer made the file it printed into: none was there before.
    bool madePrinterFile = false;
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

  Machine& machine_;
  Options options_;
  std::unique_ptr<SystemPrinterPort> port_;  // of a run onto its own printer
  UnitTables* tables_ = nullptr;             // lent; none: the run makes its own
};

}  // namespace fxref
