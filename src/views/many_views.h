// The views of a run over many files.
//
// --html DIR: each file's pages go to its folder below DIR (named as its printer file is,
// without ".PRN"),
// written as a run of that file alone writes them, but that the file's index links up
// to DIR/index.html, the index of all the files: a row for each file in the order
// given, with its name, a link to its pages when it has them, and whether it was
// listed or why not. The index is written when the runs have ended, however they ended.
//
// --json FILE: one document, {"files": [...]}, holding for each file in the order
// given the document a run of that file alone writes, or, for a file whose run did
// not open it, {"program": NAME, "problem": SENTENCE}. With the runs in this process,
// one after the other, each file's document goes into the whole one as it is written.
// With the runs in child processes, each writes its file's document to a part of its
// own, in a private folder made in the directory of printer files before the runs
// (mode 0700, named ".fxref-json-PID-" and more); when the runs have ended the parts are
// joined in the order given, and the folder is removed. A folder that a run killed
// outright left (its process is gone) is removed by the next run into the directory.
// Nothing is ever held whole.
//
// The whole document and the index are written under temporary names, which they
// leave when whole (see FileFolder): the index when the runs have ended, an index of an
// earlier run removed when they begin. A run that a signal ended says so at the top of
// the index and in the document's "complete"; the file under way then has its pages
// and its document up to where it was ("complete": false), and its row says so.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/run_listener.h"
#include "reading/reading_options.h"
#include "views/documents.h"

namespace fxref {

class ManyViews {
 public:
  // html and json as on the command line; programs as named on the command line.
  // partsDirectory: the runs are in child processes, which write their parts of the
  // JSON there. The views learn how each file is read from its run. Starts no thread:
  // the child processes are forked after.
  ManyViews(const std::optional<std::string>& html, const std::optional<std::string>& json,
            std::vector<std::string> programs, const std::optional<std::string>& partsDirectory);
  ~ManyViews();
  ManyViews(const ManyViews&) = delete;
  ManyViews& operator=(const ManyViews&) = delete;

  // The views of a file's run (the file at position among the programs, named name, its
  // views in folder below DIR), in the process that lists it; they start threads of
  // their own, and complete their documents when told that the run ends. In this
  // process, the files come in the order given.
  std::unique_ptr<RunListener> forFile(std::size_t position, const std::string& name,
                                       const std::string& folder);
  // A file's run has ended (told in this process): its status, the sentences said about
  // it (one a line), its name as shown and its folder.
  void fileEnded(std::size_t position, int status, const std::string& problem,
                 const std::string& shownName, const std::string& folder);
  // After the runs: writes the index and completes the JSON document; signal, when not
  // 0, ended the run before all the files were listed (by default, the one that
  // arrived), which the index says at its top and the document's "complete" (false).
  void finish();
  void finish(int signal);

  // The first failure of each view, one a line ("--html: cannot write ...", "--json:
  // cannot write ..."), empty when there was none; before the runs, a folder that could
  // not be made.
  std::string problem() const;
  // The JSON went to standard output, whose reader has gone: the run ends as SIGPIPE.
  bool readerGone() const;

 private:
  class OneFile;
  struct Told {
    int status;
    std::string problem;
  };
  // The entry of a file that has no document of its own.
  std::string problemEntry(std::size_t position) const;
  // The sentence that says why a file was not listed, empty when it was.
  std::string notListed(std::size_t position) const;
  // Entries up to (not including) position: those of files whose runs wrote none.
  void entriesUpTo(std::size_t position);
  void joinParts();
  // The index of all the files: when the runs have ended (signal, when not 0, ended
  // them), or before they begin.
  void writeIndex(int signal, bool ended);
  // Removes the folders of parts that runs killed outright left in the directory.
  static void removeGoneParts(const std::string& directory);
  std::string partName(std::size_t position, bool whole) const;

  std::optional<std::string> html_;
  std::optional<std::string> json_;
  std::vector<std::string> programs_;
  std::vector<std::optional<Told>> told_;
  std::vector<std::string> folders_;
  std::unique_ptr<FileFolder> top_;       // DIR of --html
  std::unique_ptr<FileFolder> jsonFile_;  // the place of the whole document
  std::unique_ptr<Document> whole_;       // the whole document, as it is written
  bool parted_ = false;                   // the runs write parts
  std::string parts_;                     // the folder of the parts, once made
  std::size_t entries_ = 0;               // the entries written to the whole document
  std::string problem_;
  bool finished_ = false;
};

}  // namespace fxref
