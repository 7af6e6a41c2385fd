// Where the views write: documents created by name in one place (a folder of files,
// standard output, or memory for the tests), each written from start to end and then
// closed. A view writes as the run goes, so a document is never held whole; and a file
// is written under a temporary name beside its own, which it takes only when it is
// whole, so that no reader ever takes part of a document for all of it.
//
// A document that cannot be written does not stop the run: the printed listing comes
// first. The first failure is kept, with the document's name and the reason, and
// everything written to that place afterwards is dropped; a file that could not be
// written whole is removed.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "views/text_forms.h"

namespace fxref {

// Whether the name holds, at offset at, the number of a process that is gone, followed
// by "-": the name of something that a process killed outright left behind, which the
// next may remove.
bool goneProcessNamed(std::string_view name, std::size_t at);

class Document {
 public:
  virtual ~Document() = default;
  virtual void write(std::string_view text) = 0;
  // Writes the text, which is empty afterwards; a document that can keep the text's
  // storage instead of copying it does.
  virtual void take(TextBuffer& text) {
    write(text.view());
    text.clear();
  }
  // Ends the document; writing to it afterwards is a mistake.
  virtual void close() = 0;
};

class DocumentPlace {
 public:
  virtual ~DocumentPlace() = default;
  // A new document of that name, replacing one of the same name once it is whole. Never
  // null: when it cannot be created, the failure is kept and the document swallows what
  // it is given.
  virtual std::unique_ptr<Document> create(const std::string& name) = 0;
  // Removes the document of that name that an earlier run left, if there is one: one
  // that documents about to be written would make look like theirs.
  virtual void remove(const std::string& name) = 0;
  // The first failure ("cannot write PATH: reason"), empty when there was none.
  virtual const std::string& problem() const = 0;
};

// Files in a folder, which is made (with its parents) when its first file is, not
// before. The name "-" is standard output.
//
// Each file is written without a name (O_TMPFILE) or as ".NAME.fxref-PID-N" beside
// NAME, and named NAME when it is closed whole; one that failed is removed. Files the
// views name themselves are written without a name where the file system allows:
// naming one costs about as much as creating it, where a rename costs as much again.
// A name that is not a regular file (a device, a FIFO) is written as it is, and so is a
// file beside which nothing can be made. The temporary files that a process killed outright left
// are removed by the next process that writes into the same folder (or, for a name given by the
// user, the same name). Standard output whose reader has gone ends the run as a printer pipe does:
// as SIGPIPE, and without a word (see readerGone).
class FileFolder : public DocumentPlace {
 public:
  // Whose names the files have. Given: by the user (--json FILE), which may name a
  // device or a symbolic link. Own: the views name them, and a file of the name being
  // created is removed first and a new one written in its place (truncating or renaming
  // over a file makes the writer wait until the file's last contents have reached the
  // disk, which for a folder of pages written a moment ago can take many times as long
  // as the run). Private: a folder of the run's own, which nobody else reads: its files
  // are written as they are.
  enum class Names { Given, Own, Private };

  // An empty folder is the current one. A folder that could not be made (a part of its
  // path is not a folder, or the nearest one that is cannot be written) is the first
  // failure at once.
  //
  // In the background, the files are created, written and closed by a thread of the
  // folder's own, in the order they are given, while whoever writes them goes on:
  // writing a page costs the system as much as making it. Then problem() tells of the
  // files only after finish().
  explicit FileFolder(std::string folder, Names names = Names::Given, bool background = false);
  ~FileFolder() override;

  std::unique_ptr<Document> create(const std::string& name) override;
  void remove(const std::string& name) override;
  // Not the reader of standard output gone, which readerGone tells.
  const std::string& problem() const override { return problem_; }
  // Waits until every document closed has been written.
  void finish();

  // Notes a failure of the named file, with the reason errno gives, unless one is kept.
  void fail(const std::string& path, int error);
  // A document on standard output met a reader that has gone: the run is ended as by
  // SIGPIPE, and that is no failure to tell.
  void lostTheReader();
  bool readerGone() const { return readerGone_; }

 private:
  class Writer;
  class BackgroundDocument;
  std::unique_ptr<Document> createNow(const std::string& name);
  void removeNow(const std::string& name);
  // Makes the folder, once; false when it cannot be.
  bool made();

  std::string folder_;
  Names names_;
  bool removeOld_;
  bool unnamed_ = true;  // the folder's file system can make files of no name
  bool made_ = false;
  std::string problem_;
  bool readerGone_ = false;
  std::unique_ptr<Writer> writer_;
};

// Documents in memory, kept when they are closed; for tests.
class MemoryFolder : public DocumentPlace {
 public:
  std::unique_ptr<Document> create(const std::string& name) override;
  void remove(const std::string& name) override { documents_.erase(name); }
  const std::string& problem() const override { return problem_; }

  // The closed documents by name.
  const std::map<std::string, std::string>& documents() const { return documents_; }
  // The closed document, or "" when there is none of that name.
  const std::string& operator[](const std::string& name) const;
  // Makes the next document created fail: nothing of it is kept.
  void failNext() { failNext_ = true; }

 private:
  friend class MemoryDocument;
  std::map<std::string, std::string> documents_;
  std::string problem_;
  bool failNext_ = false;
};

}  // namespace fxref
