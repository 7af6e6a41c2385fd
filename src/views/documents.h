// Where the views write: documents created by name in one place (a folder of files,
// standard output, or memory for the tests), each written from start to end and then
// closed. A view writes as the run goes, so a document is never held whole.
//
// A document that cannot be written does not stop the run: the printed listing comes
// first. The first failure is kept, with the document's name and the reason, and
// everything written to that place afterwards is dropped.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "views/text_forms.h"

namespace fxref {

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
  // A new document of that name, replacing one of the same name. Never null: when it
  // cannot be created, the failure is kept and the document swallows what it is given.
  virtual std::unique_ptr<Document> create(const std::string& name) = 0;
  // The first failure ("cannot write PATH: reason"), empty when there was none.
  virtual const std::string& problem() const = 0;
};

// Files in a folder, which is made (with its parents) when it does not exist yet.
// The name "-" is standard output.
class FileFolder : public DocumentPlace {
 public:
  // An empty folder is the current one. Makes the folder; a folder that cannot be made
  // is the first failure. With removeOld, a file of the name being created is removed
  // first and a new one written in its place: truncating a file makes the writer wait
  // until the file's last contents have reached the disk, which for a folder of pages
  // written a moment ago can take many times as long as the run. Only for folders whose
  // files the views name themselves: a name given by the user can be a device.
  //
  // In the background, the files are created, written and closed by a thread of the
  // folder's own, in the order they are given, while whoever writes them goes on:
  // writing a page costs the system as much as making it. Then problem() tells of the
  // files only after finish().
  explicit FileFolder(std::string folder, bool removeOld = false, bool background = false);
  ~FileFolder() override;

  std::unique_ptr<Document> create(const std::string& name) override;
  const std::string& problem() const override { return problem_; }
  // Waits until every document closed has been written.
  void finish();

  // Notes a failure of the named file, with the reason errno gives, unless one is kept.
  void fail(const std::string& path, int error);

 private:
  class Writer;
  class BackgroundDocument;
  std::unique_ptr<Document> createNow(const std::string& name);

  std::string folder_;
  bool removeOld_;
  std::string problem_;
  std::unique_ptr<Writer> writer_;
};

// Documents in memory, kept when they are closed; for tests.
class MemoryFolder : public DocumentPlace {
 public:
  std::unique_ptr<Document> create(const std::string& name) override;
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
