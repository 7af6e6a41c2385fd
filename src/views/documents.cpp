#include "views/documents.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fxref {
namespace {

// Views write many small pieces: they go out in large blocks.
constexpr std::size_t FILE_BUFFER = 1 << 16;

class FileDocument : public Document {
 public:
  FileDocument(FileFolder& folder, std::string path, std::FILE* file, bool owned)
      : folder_(folder), path_(std::move(path)), file_(file), owned_(owned) {
    if (file_ != nullptr && owned_) std::setvbuf(file_, nullptr, _IOFBF, FILE_BUFFER);
  }
  ~FileDocument() override { close(); }

  void write(std::string_view text) override {
    if (file_ == nullptr || failed_) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed(errno);
  }

  void close() override {
    if (file_ == nullptr) return;
    if (!failed_ && std::fflush(file_) != 0) failed(errno);
    if (owned_ && std::fclose(file_) != 0 && !failed_) failed(errno);
    file_ = nullptr;
  }

 private:
  void failed(int error) {
    failed_ = true;
    folder_.fail(path_, error);
  }

  FileFolder& folder_;
  std::string path_;
  std::FILE* file_;
  bool owned_;
  bool failed_ = false;
};

// Takes what it is given and keeps nothing: the document of a place that has failed.
class LostDocument : public Document {
 public:
  void write(std::string_view) override {}
  void close() override {}
};

}  // namespace

FileFolder::FileFolder(std::string folder, bool removeOld)
    : folder_(std::move(folder)), removeOld_(removeOld) {
  if (folder_.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) problem_ = "cannot make the folder " + folder_ + ": " + error.message();
}

void FileFolder::fail(const std::string& path, int error) {
  if (problem_.empty()) problem_ = "cannot write " + path + ": " + std::strerror(error);
}

std::unique_ptr<Document> FileFolder::create(const std::string& name) {
  if (!problem_.empty()) return std::make_unique<LostDocument>();
  if (name == "-") return std::make_unique<FileDocument>(*this, "standard output", stdout, false);
  const std::string path = folder_.empty() ? name : folder_ + "/" + name;
  if (removeOld_) std::remove(path.c_str());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    fail(path, errno);
    return std::make_unique<LostDocument>();
  }
  return std::make_unique<FileDocument>(*this, path, file, true);
}

class MemoryDocument : public Document {
 public:
  MemoryDocument(MemoryFolder& folder, std::string name)
      : folder_(folder), name_(std::move(name)) {}
  ~MemoryDocument() override { close(); }
  void write(std::string_view text) override { text_ += text; }
  void close() override {
    if (closed_) return;
    closed_ = true;
    folder_.documents_[name_] = std::move(text_);
  }

 private:
  MemoryFolder& folder_;
  std::string name_;
  std::string text_;
  bool closed_ = false;
};

std::unique_ptr<Document> MemoryFolder::create(const std::string& name) {
  if (failNext_) {
    failNext_ = false;
    if (problem_.empty()) problem_ = "cannot write " + name;
    return std::make_unique<LostDocument>();
  }
  return std::make_unique<MemoryDocument>(*this, name);
}

const std::string& MemoryFolder::operator[](const std::string& name) const {
  static const std::string NONE;
  const auto found = documents_.find(name);
  return found == documents_.end() ? NONE : found->second;
}

}  // namespace fxref
