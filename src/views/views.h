// The views of a run, --html DIR and --json FILE: one listener of the run that keeps
// what they share (the unit under way, the file line of each listed line, the words of
// the lines whose words are still to come) and writes the views that are on, side by
// side.
//
// The default reading tells the words of the line listed last, and so one line waits
// for its words. The FORTRAN 77 reading tells a statement's words once the statement
// is complete, each with the line of its own file it starts on: the lines of the
// statement under way wait, each to take the words that start on it, until the next
// statement's first line is listed or the unit ends.
//
// Like the printer file, the views' files are left as they were until the run has
// opened its program: they are created when the listing begins.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_kind.h"
#include "core/run_listener.h"
#include "reading/reading_options.h"
#include "views/documents.h"
#include "views/html_view.h"
#include "views/json_view.h"
#include "views/relay.h"
#include "views/unit_record.h"

namespace fxref {

class Views : public RunListener {
 public:
  // Each place may be null (that view is off); jsonName is the JSON document's name
  // in its place; topIndex, when not empty, the address of the index of a run over
  // many files, to which the program's index links.
  Views(DocumentPlace* htmlPlace, DocumentPlace* jsonPlace, std::string jsonName = "",
        std::string topIndex = "");

  // The pages make each word of the listing a link, where it stands.
  bool wantsPlaces() const override { return html_.has_value(); }
  void runBegins(std::string_view programName, const ReadingOptions& reading) override;
  void unitBegins() override;
  void fileDepth(int depth) override;
  void noticeListed(std::string_view notice) override;
  void lineListed(std::string_view line, LineKind kind, int statement, int fileLine) override;
  void wordRecorded(std::string_view name, int statement, int entry, const WordUse& use) override;
  void unitEnds(bool printed, const UnitTable& table) override;
  void unitStopped(const UnitTable& table) override;
  void runCut(int signal) override;

  // After the run, however it ended: completes every document. problem is the sentence
  // that says why the run did not list its program to its end, when it says one.
  void finish(std::string_view problem = {});

  // The FORTRAN 77 reading's lines that wait for their words at most: a statement of
  // more lines (a long DATA statement) has its first ones shown without links.
  static constexpr std::size_t WAITING_LINES = 256;

 private:
  // Hands the lines waiting for their words, now that they are known, to the listing.
  void passOnLine();
  // The FORTRAN 77 reading's: a listed line, a word, a notice; the oldest line waiting
  // handed to the listing.
  void lineOfStatement(std::string_view line, LineKind kind, int statement, int fileLine);
  void wordOfStatement(const WordUse& use, int entry);
  void noticeOfStatement(std::string_view notice);
  void passOnOldest();

  std::optional<HtmlView> html_;
  std::optional<JsonView> json_;
  bool running_ = false;
  bool unitOpen_ = false;
  bool stopped_ = false;  // the run stopped in the unit under way
  bool cut_ = false;      // the run did not list its program to its end
  int signal_ = 0;        // the signal that ended it, or 0
  int units_ = 0;         // units shown so far
  // The run reads the FORTRAN 77 way: a word may stand in its line otherwise than the
  // table holds it (in lower case).
  bool folded_ = false;
  // How deep the file of the lines listed now is included, and the program's line
  // listed last: a line of an included file counts, as the references' file line, at
  // the program's INCLUDE line that it comes from.
  int depth_ = 0;
  int programLine_ = 0;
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
  // The pending line's number in its own file.
  int pendingOwnLine_ = 0;
  // Where its words stand, in the order they came (the dotted operators first).
  std::vector<WordSpan> spans_;

  // The FORTRAN 77 reading's lines waiting for their words, oldest first, in a ring
  // whose entries (and their storage) are used again; a notice listed among them
  // waits in its place. Past WAITING_LINES the oldest goes on without the words still
  // to come.
  struct WaitingLine {
    TextBuffer text;  // the line as listed, or the notice
    bool notice = false;
    LineKind kind{};
    int statement = 0;
    int fileLine = 0;      // as the references count it: the program's line
    int includedLine = 0;  // its line in an included file, or 0
    int ownLine = 0;       // its line in its own file
    std::vector<WordSpan> spans;
  };
  std::vector<WaitingLine> waiting_;
  std::size_t waitingFirst_ = 0;
  std::size_t waitingCount_ = 0;
  // The file of the last line listed that is not a comment, which is the file of the
  // statement whose words come: the program's (true), or an included file's, whose
  // words count at the INCLUDE line statementLine_ (the program's comment lines listed
  // after the included file do not count).
  bool statementInProgram_ = true;
  int statementLine_ = 0;
};

// The views a command line asks for, on files: --html DIR and --json FILE ("-" for
// standard output). With pages, the views follow the run on a thread of their own,
// through a relay: making the pages takes longer than the run itself, and so they are
// made while it goes on (told directly, the run with both views takes 1.2 to 1.4 times
// as long on a large program). The JSON document alone costs less than the relay's
// handing on, and is told directly. The files of each place are written by a thread of
// the place's own. Keeps their places; problem() after finish() says what could not be
// written, empty when everything was. The views learn how the run reads from the run.
class FileViews : public RunListener {
 public:
  FileViews(const std::optional<std::string>& htmlFolder,
            const std::optional<std::string>& jsonFile);
  // The views of one file of a run over many: the pages in htmlFolder, their index
  // linking to the index of all the files at topIndex, and the JSON document in
  // jsonPlace (either may be absent).
  FileViews(const std::optional<std::string>& htmlFolder, const std::string& topIndex,
            DocumentPlace* jsonPlace);
  ~FileViews() override;
  FileViews(const FileViews&) = delete;
  FileViews& operator=(const FileViews&) = delete;

  // The run tells its events to the relay, or to the views themselves.
  RunListener& follower() override {
    if (relay_) return *relay_;
    return *views_;
  }
  void runCut(int signal) override;
  // Waits for the views to be written.
  void runEnds(std::string_view problem) override;
  // The first failure of each view, with what it was writing, one a line ("--html:
  // cannot write ...", "--json: cannot write ..."). Standard output whose reader has
  // gone is none: the run ends as SIGPIPE.
  std::string problem() const override;
  // The JSON went to standard output, whose reader has gone: the run ends as SIGPIPE,
  // also when it had ended before the last bytes were written.
  bool readerGone() const { return jsonFolder_ && jsonFolder_->readerGone(); }

 private:
  void start(const std::string& topIndex, const std::string& jsonName);

  std::unique_ptr<FileFolder> htmlPlace_;
  std::unique_ptr<FileFolder> jsonFolder_;
  DocumentPlace* jsonPlace_ = nullptr;
  std::optional<Views> views_;
  std::unique_ptr<Relay> relay_;
  bool finished_ = false;
  std::optional<int> cut_;  // told that the run did not list its program to its end
};

}  // namespace fxref
