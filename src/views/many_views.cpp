/*
 * Combines the views of many single runs into one index page and one JSON document. The
 * constructor puts a provisional index in place and opens the JSON document or makes a folder for
 * its parts; forFile then gives each run a OneFile, which directs that run's JSON into the whole
 * document or into a part. fileEnded records how each run went, and finish writes the final index
 * and completes the JSON from those records. A non-null whole_ marks the mode in which runs write
 * straight into the document; with parts it stays null until joinParts. Each OneFile must have
 * ended before finish, which closes and releases whole_.
 */
#include "views/many_views.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/paths.h"
#include "platform/cp437.h"
#include "platform/interrupt.h"
#include "views/html_view.h"
#include "views/json_view.h"
#include "views/text_forms.h"
#include "views/views.h"

namespace fxref {
namespace {

constexpr std::string_view WHOLE_START = "{\"version\":3,\"files\":[\n";
// WHOLE_START spells the version as text, so a change of JsonView::VERSION stops the build until
// the literal is changed too.
static_assert(JsonView::VERSION == 3, "the document of many files carries the version of each one's");
constexpr std::string_view SEPARATOR = ",\n";
constexpr std::string_view WHOLE_END = "],\"complete\":true}\n";
constexpr std::string_view CUT_END = "],\"complete\":false}\n";
// The folder of the JSON's parts: this prefix, the process's number, "-" and more.
constexpr std::string_view PARTS_PREFIX = ".fxref-json-";
constexpr std::size_t COPY_CHUNK = 1 << 16;

// A place for one document that goes into another, which stays open: a file's
// document in the whole one, or in its part. Its failures are those of owner, when
// there is one; a whole document's failure is told once, by the run's views.
class EntryPlace : public DocumentPlace {
 public:
  EntryPlace(Document& into, const DocumentPlace* owner) : into_(into), owner_(owner) {}

  // The name is ignored: whatever is created writes into the document already open, and closing it
  // leaves that document open for what follows.
  std::unique_ptr<Document> create(const std::string&) override {
    begun_ = true;
    return std::make_unique<Entry>(into_);
  }
  void remove(const std::string&) override {}
  const std::string& problem() const override {
    // Static because a reference is returned, which must outlive the call.
    static const std::string NONE;
    return owner_ != nullptr ? owner_->problem() : NONE;
  }
  // A document was created: the file's run opened the file.
  bool begun() const { return begun_; }

 private:
  class Entry : public Document {
   public:
    explicit Entry(Document& into) : into_(into) {}
    void write(std::string_view text) override { into_.write(text); }
    void take(TextBuffer& text) override { into_.take(text); }
    void close() override {}

   private:
    Document& into_;
  };

  Document& into_;
  const DocumentPlace* owner_;
  bool begun_ = false;
};

std::string entryOf(std::string_view name, std::string_view problem) {
  std::string entry = "{\"program\":\"";
  appendJson(entry, name);
  entry += "\",\"problem\":\"";
  appendJson(entry, problem);
  entry += "\"}\n";
  return entry;
}

// The path as an address: every byte but letters, digits, "-._~" and "/" escaped.
void appendAddress(std::string& out, std::string_view path) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (const char c : path) {
    // Unsigned, because a byte such as 0xE9 may be negative as a char and would then give a wrong
    // index into HEX; here it becomes "%E9".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || std::strchr("-._~/", c) != nullptr) {
      out += c;
    } else {
      out += '%';
      out += HEX[byte >> 4];
      out += HEX[byte & 15];
    }
  }
}

// From a folder to the index of all the files: one ".." for each of its parts.
std::string upToTheIndex(std::string_view folder) {
  std::string address;
  // Empty parts are not counted: "a/b" and "a//b/" both give "../../index.html", and an empty
  // folder gives "index.html".
  for (std::size_t start = 0; start <= folder.size();) {
    std::size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    if (end > start) address += "../";
    start = end + 1;
  }
  return address + "index.html";
}

}  // namespace

class ManyViews::OneFile : public RunListener {
 public:
  OneFile(ManyViews& many, std::size_t position, const std::string& name,
          const std::string& folder)
      : many_(many), file_{position, name, folder} {
    Document* into = nullptr;
    const DocumentPlace* owner = nullptr;
    // Three cases: the whole document is open and the run writes into it; the run has a part of
    // its own; or the folder of parts could not be made, and the run has no JSON view, so that
    // joinParts writes an entry in its place.
    if (many_.json_ && !many_.parted_) {
      into = many_.whole_.get();
    } else if (many_.json_ && !many_.parts_.empty()) {
      part_.emplace(many_.parts_, FileFolder::Names::Private);
      // Created as "N.part", which the join does not look for; runEnds gives it its final name.
      document_ = part_->create(many_.partName(file_.position, false));
      into = document_.get();
      owner = &*part_;
    }
    if (into != nullptr) entry_.emplace(*into, owner);
    std::optional<std::string> pages;
    if (many_.html_) pages = pathIn(*many_.html_, file_.folder);
    views_.emplace(pages, upToTheIndex(file_.folder), entry_ ? &*entry_ : nullptr);
  }

  RunListener& follower() override { return views_->follower(); }

  void runCut(int signal) override { views_->runCut(signal); }

  void runEnds(std::string_view problem) override {
    // The views end first, so that their documents are complete before the folder is tested and
    // the part is closed.
    views_->runEnds(problem);
    // A run that did not open its file leaves no empty folder behind.
    std::error_code ignored;
    // remove takes away a directory only when it is empty; with pages in it the call fails, and
    // that failure is ignored.
    if (many_.html_) std::filesystem::remove(pathIn(*many_.html_, file_.folder), ignored);
    // The place in the array must hold a value: when the run created no document, an entry with
    // the reason is written instead.
    if (entry_ && !entry_->begun()) {
      const std::string entry = entryOf(
          file_.name, problem.empty() ? "the run ended before its listing began" : problem);
      (document_ ? *document_ : *many_.whole_).write(entry);
    }
    if (document_) {
      document_->close();
      // Whole, the part takes its name: the join takes only parts that are whole.
      if (part_->problem().empty() &&
          std::rename((pathIn(many_.parts_, many_.partName(file_.position, false))).c_str(),
                      (pathIn(many_.parts_, many_.partName(file_.position, true))).c_str()) != 0) {
        part_->fail(pathIn(many_.parts_, many_.partName(file_.position, true)), errno);
      }
    }
  }

  std::string problem() const override {
    // The part's failure is given only when the views report none, so one failure is not told
    // twice.
    if (std::string problem = views_->problem(); !problem.empty()) return problem;
    return part_ && !part_->problem().empty() ? "--json: " + part_->problem() : "";
  }

 private:
  struct File {
    std::size_t position;
    std::string name;
    std::string folder;
  };
  // The order of the members matters: views_ uses entry_, which refers to document_ and part_, so
  // they are declared in that order and destroyed in reverse.
  ManyViews& many_;
  File file_;
  std::optional<FileFolder> part_;
  std::unique_ptr<Document> document_;
  std::optional<EntryPlace> entry_;
  std::optional<FileViews> views_;
};

// told_ and folders_ take their size from the member programs_, which is declared before them and
// so already filled; the parameter has been moved from by then.
ManyViews::ManyViews(const std::optional<std::string>& html, const std::optional<std::string>& json,
                     std::vector<std::string> programs,
                     const std::optional<std::string>& partsDirectory)
    : html_(html),
      json_(json),
      programs_(std::move(programs)),
      told_(programs_.size()),
      folders_(programs_.size()) {
  if (html_) {
    top_ = std::make_unique<FileFolder>(*html_, FileFolder::Names::Own);
    // The index of an earlier run would stand over the pages of this one: in its place
    // until the runs end, one that says they are under way, to which the files' indexes
    // link up.
    top_->remove("index.html");
    writeIndex(0, false);
  }
  if (!json_) return;
  jsonFile_ = std::make_unique<FileFolder>("");
  parted_ = partsDirectory.has_value();
  if (!parted_) {
    whole_ = jsonFile_->create(*json_);
    whole_->write(WHOLE_START);
    return;
  }
  std::error_code failed;
  // A failure here is not reported by itself: mkdtemp then fails too, and its error is the one
  // told.
  std::filesystem::create_directories(*partsDirectory, failed);
  removeGoneParts(*partsDirectory);
  // mkdtemp replaces the six X in place, giving a name such as ".fxref-json-4321-aB3xYz". The
  // process's number in it lets a later run find out whether the folder's owner is gone.
  std::string folder =
      pathIn(*partsDirectory, std::string(PARTS_PREFIX) + std::to_string(::getpid()) + "-XXXXXX");
  if (::mkdtemp(folder.data()) == nullptr) {
    problem_ = "--json: cannot make a folder for its parts in " + visibleName(*partsDirectory) + ": " +
               std::strerror(errno);
  } else {
    // Set only on success: an empty parts_ means throughout that there is no folder.
    parts_ = std::move(folder);
  }
}

// Removes the folder in whichever process it runs, so a child process must not destroy its copy
// while parts are still to be written or joined.
ManyViews::~ManyViews() {
  if (!parts_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(parts_, ignored);
  }
}

void ManyViews::removeGoneParts(const std::string& directory) {
  std::error_code failed;
  // A directory that cannot be opened or read further ends the loop quietly, leaving old folders
  // for another run.
  for (std::filesystem::directory_iterator entry(directory, failed), end; !failed && entry != end;
       entry.increment(failed)) {
    const std::string name = entry->path().filename().string();
    // rfind from position 0 tests for the prefix alone; the process's number begins right after
    // it, at offset 12. The folder of a run still alive is kept.
    if (name.rfind(PARTS_PREFIX, 0) == 0 && goneProcessNamed(name, PARTS_PREFIX.size())) {
      std::error_code ignored;
      std::filesystem::remove_all(entry->path(), ignored);
    }
  }
}

std::string ManyViews::partName(std::size_t position, bool whole) const {
  return std::to_string(position) + (whole ? ".json" : ".part");
}

std::unique_ptr<RunListener> ManyViews::forFile(std::size_t position, const std::string& name,
                                                const std::string& folder) {
  // In a child process this sets the child's copy alone; the parent learns the folder from
  // fileEnded.
  folders_[position] = folder;
  if (whole_) {
    // Files passed over get their entries first. With one entry written, a call for position 3
    // writes those of 1 and 2, then a separator, and sets entries_ to 4, counting the entry that
    // the run itself is about to write. Positions must therefore ascend, and fileEnded must have
    // been called for the earlier files if their reasons are to be right.
    entriesUpTo(position);
    if (position > 0) whole_->write(SEPARATOR);
    entries_ = position + 1;
  }
  return std::make_unique<OneFile>(*this, position, name, folder);
}

void ManyViews::fileEnded(std::size_t position, int status, const std::string& problem,
                          const std::string& shownName, const std::string& folder) {
  told_[position] = Told{status, problem};
  folders_[position] = folder;
  // From here on the shown name replaces the one from the command line, in the index and in
  // problem entries.
  programs_[position] = shownName;
}

std::string ManyViews::notListed(std::size_t position) const {
  const std::optional<Told>& told = told_[position];
  if (!told) return "not listed: the run ended before this file";
  if (!told->problem.empty()) return told->problem;
  if (told->status == 0) return "";
  // A status above 128 stands for a signal, as in the shell: 143 is signal 15. The sentences told
  // about a file take precedence over its status.
  if (told->status > 128) {
    return "the run was ended by signal " + std::to_string(told->status - 128);
  }
  return "ended with status " + std::to_string(told->status);
}

std::string ManyViews::problemEntry(std::size_t position) const {
  const std::string why = notListed(position);
  // The reason is empty when the run ended with status 0 and told no problem, yet left no
  // document; the entry still needs a sentence.
  return entryOf(programs_[position], why.empty() ? "the run did not open it" : why);
}

void ManyViews::entriesUpTo(std::size_t position) {
  for (; entries_ < position; ++entries_) {
    if (entries_ > 0) whole_->write(SEPARATOR);
    whole_->write(problemEntry(entries_));
  }
}

void ManyViews::joinParts() {
  whole_ = jsonFile_->create(*json_);
  whole_->write(WHOLE_START);
  std::string chunk(COPY_CHUNK, '\0');
  // Goes by position, not by the order in which the runs ended, and writes one value for each
  // program, so the separators stay right even when parts are missing.
  for (std::size_t position = 0; position < programs_.size(); ++position) {
    if (position > 0) whole_->write(SEPARATOR);
    const std::string part = pathIn(parts_, partName(position, true));
    std::FILE* file = parts_.empty() ? nullptr : std::fopen(part.c_str(), "rb");
    // No part under its final name: the run did not complete one, or there is no folder at all.
    if (file == nullptr) {
      whole_->write(problemEntry(position));
      continue;
    }
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;) {
      whole_->write(std::string_view(chunk.data(), got));
    }
    if (std::ferror(file) != 0 && problem_.empty()) {
      problem_ = "--json: cannot read " + visibleName(part) + ": " + std::strerror(errno);
    }
    std::fclose(file);
    // Removed as soon as it is copied, so the parts and the joined document do not both take up
    // their full space.
    std::remove(part.c_str());
  }
}

void ManyViews::writeIndex(int signal, bool ended) {
  std::unique_ptr<Document> index = top_->create("index.html");
  const std::size_t count = programs_.size();
  const std::string title = std::to_string(count) + (count == 1 ? " file" : " files");
  std::string text = HtmlView::pageStart(title);
  text += "<h1>";
  appendHtml(text, title);
  text += "</h1>\n";
  // This text stays in place if the run is killed outright, since the index is replaced only in
  // finish.
  if (!ended) {
    text += HtmlView::incompleteNote(
        "the files are being listed, or the run was ended before it could say which were");
  } else if (signal != 0) {
    text += HtmlView::incompleteNote("the run was ended by signal " + std::to_string(signal) +
                                     " before all the files were listed");
  }
  text +=
      "<p>The listing and cross reference of each file, in the order given.</p>\n"
      "<table class=\"f\" data-key=1>\n<thead><tr><th>file<th>name<th>listed\n<tbody>\n";
  index->write(text);
  for (std::size_t position = 0; position < count; ++position) {
    text = "<tr><td>";
    appendNumber(text, static_cast<long long>(position + 1));
    text += "<td>";
    const std::string& folder = folders_[position];
    std::error_code failed;
    // Looks for the index on disk, because the pages may have been written by a child process; a
    // link is thus made only to a page that is there.
    const bool pages =
        ended && !folder.empty() &&
        std::filesystem::is_regular_file(pathIn(pathIn(*html_, folder), "index.html"), failed);
    if (pages) {
      text += "<a href=\"";
      appendAddress(text, folder);
      text += "/index.html\">";
    }
    appendHtml(text, programs_[position]);
    if (pages) text += "</a>";
    text += "<td>";
    const std::string why = ended ? notListed(position) : "not listed yet";
    const std::optional<Told>& told = told_[position];
    // With status 143 and no problem told, the row reads "incomplete: the run was ended by signal
    // 15 while it was listed". Without pages the plain reason is given.
    if (pages && told && told->status > 128) {
      // The file under way: its pages go as far as its run went.
      appendHtml(text, "incomplete: " + why + " while it was listed");
    } else {
      appendHtml(text, why.empty() ? "listed" : why);
    }
    text += '\n';
    index->write(text);
  }
  index->write("</tbody>\n</table>\n");
  index->write(HtmlView::pageEnd());
  index->close();
}

void ManyViews::finish() { finish(pendingInterrupt()); }

void ManyViews::finish(int signal) {
  // The first call decides: a later one changes nothing, even with another signal.
  if (finished_) return;
  finished_ = true;
  if (top_) writeIndex(signal, true);
  if (!json_) return;
  if (whole_) {
    // Gives an entry to each file after the last one started, so the array has one for each
    // program before it is closed.
    entriesUpTo(programs_.size());
  } else {
    joinParts();
  }
  whole_->write(signal != 0 ? CUT_END : WHOLE_END);
  whole_->close();
  whole_.reset();
}

std::string ManyViews::problem() const {
  std::string problem;
  const auto add = [&problem](const std::string& sentence) {
    if (!problem.empty()) problem += '\n';
    problem += sentence;
  };
  if (top_ && !top_->problem().empty()) add("--html: " + top_->problem());
  // problem_ already carries its "--json: " and hides a failure of jsonFile_, so the JSON view
  // gives at most one sentence.
  if (!problem_.empty()) {
    add(problem_);
  } else if (jsonFile_ && !jsonFile_->problem().empty()) {
    add("--json: " + jsonFile_->problem());
  }
  return problem;
}

bool ManyViews::readerGone() const { return jsonFile_ && jsonFile_->readerGone(); }

}  // namespace fxref
