// The views of a run, --html DIR and --json FILE: one listener of the run that keeps
// what they share (the unit under way, the file line of each listed line, the words of
// the line listed last) and tells the views that are on.
//
// Like the printer file, the views' files are left as they were until the run has
// opened its program: they are created when the listing begins.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_listener.h"
#include "reading/fortran77_rules.h"
#include "reading/reading_options.h"
#include "views/documents.h"
#include "views/html_view.h"
#include "views/json_view.h"
#include "views/relay.h"
#include "views/unit_record.h"
#include "views/word_spans.h"

namespace fxref {

class Views : public RunListener {
 public:
  // Each place may be null (that view is off); jsonName is the JSON document's name
  // in its place; topIndex, when not empty, the address of the index of a run over
  // many files, to which the program's index links. reading is how the run reads its
  // source: the listing shows each line as the run listed it, and finds its words
  // where the run's reading read them.
  Views(DocumentPlace* htmlPlace, DocumentPlace* jsonPlace, std::string jsonName = "",
        std::string topIndex = "", const ReadingOptions& reading = {});

  void runBegins(std::string_view programName) override;
  void unitBegins() override;
  void fileDepth(int depth) override;
  void noticeListed(std::string_view notice) override;
  void lineListed(std::string_view line, LineKind kind, int statement) override;
  void wordRecorded(std::string_view name, int statement, bool recorded) override;
  void unitEnds(bool printed) override;

  // After the run, however it ended: completes every document.
  void finish();

 private:
  // Hands the line listed last, now that its words are known, to the listing.
  void passOnLine();

  std::optional<HtmlView> html_;
  std::optional<JsonView> json_;
  bool running_ = false;
  bool unitOpen_ = false;
  int units_ = 0;  // units shown so far
  int lastColumn_;
  // The FORTRAN 77 reading's rules, when the run reads so: each line is read again
  // here, as the run read it, to find its words.
  std::optional<Fortran77Rules> fortran77_;
  // The lines read so far of the program and of each included file open, innermost
  // last. A line of an included file counts, as the references' file line, at the
  // program's INCLUDE line that it comes from.
  std::vector<FileLines> files_ = std::vector<FileLines>(1);
  UnitRecord unit_;

  // Notices listed before the unit's first line, which its page shows before it.
  std::vector<std::string> heldNotices_;
  // The line listed last, while its words come.
  bool linePending_ = false;
  TextBuffer line_;
  LineKind kind_{};
  int statement_ = 0;
  int fileLine_ = 0;
  int includedLine_ = 0;
  ScannedColumns columns_;
  bool traced_ = false;  // columns_ holds the line, as the FORTRAN 77 reading read it
  // Each word's entry in the unit's table; a word that was not recorded has none, and
  // its text is kept (at offset and size in unrecorded_) as -1 - its index in places_.
  std::vector<int> entries_;
  std::string unrecorded_;
  std::vector<std::pair<std::size_t, std::size_t>> places_;
  std::vector<std::string_view> words_;
};

// The views a command line asks for, on files: --html DIR and --json FILE ("-" for
// standard output). Each view follows the run on a thread of its own, through a
// relay: writing them takes longer than the run itself, and so they are written while
// it goes on. Keeps their places; problem() after finish() says what could not be
// written, empty when everything was.
class FileViews : public RunListener {
 public:
  FileViews(const std::optional<std::string>& htmlFolder,
            const std::optional<std::string>& jsonFile, const ReadingOptions& reading = {});
  // The views of one file of a run over many: the pages in htmlFolder, their index
  // linking to the index of all the files at topIndex, and the JSON document in
  // jsonPlace (either may be absent).
  FileViews(const std::optional<std::string>& htmlFolder, const std::string& topIndex,
            DocumentPlace* jsonPlace, const ReadingOptions& reading = {});

  void runBegins(std::string_view programName) override { relay_->runBegins(programName); }
  void unitBegins() override { relay_->unitBegins(); }
  void fileDepth(int depth) override { relay_->fileDepth(depth); }
  void lineListed(std::string_view line, LineKind kind, int statement) override {
    relay_->lineListed(line, kind, statement);
  }
  void noticeListed(std::string_view notice) override { relay_->noticeListed(notice); }
  void wordRecorded(std::string_view name, int statement, bool recorded) override {
    relay_->wordRecorded(name, statement, recorded);
  }
  void unitEnds(bool printed) override { relay_->unitEnds(printed); }
  // Waits for the views to be written.
  void runEnds(std::string_view problem) override;
  // The first failure of either view, with what it was writing.
  std::string problem() const override;

 private:
  void start(const std::string& topIndex, const std::string& jsonName,
             const ReadingOptions& reading);

  std::unique_ptr<FileFolder> htmlPlace_;
  std::unique_ptr<FileFolder> jsonFolder_;
  DocumentPlace* jsonPlace_ = nullptr;
  std::optional<Views> html_;
  std::optional<Views> json_;
  std::unique_ptr<Relay> relay_;
  bool finished_ = false;
};

}  // namespace fxref
