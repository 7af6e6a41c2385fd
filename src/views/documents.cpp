#include "views/documents.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "platform/cp437.h"

namespace fxref {
namespace {

// Views write many small pieces and some large ones. The small ones are gathered up
// to a block; a large one goes out as it is, in one write, rather than be copied. (A
// buffer size given to setvbuf without a buffer is not kept: the stream's buffer
// would be the file system's block.)
constexpr std::size_t FILE_BLOCK = 1 << 16;
constexpr std::size_t SMALL_PIECE = 1 << 12;

class FileDocument : public Document {
 public:
  FileDocument(FileFolder& folder, std::string path, std::FILE* file, bool owned)
      : folder_(folder), path_(std::move(path)), file_(file), owned_(owned) {
    if (file_ != nullptr && owned_) std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~FileDocument() override { close(); }

  void write(std::string_view text) override {
    if (file_ == nullptr || failed_) return;
    if (pending_.size() + text.size() > FILE_BLOCK || text.size() >= SMALL_PIECE) send(pending_);
    if (text.size() >= SMALL_PIECE) {
      send(text);
    } else {
      pending_ += text;
    }
  }

  void close() override {
    if (file_ == nullptr) return;
    send(pending_);
    if (!failed_ && std::fflush(file_) != 0) failed(errno);
    if (owned_ && std::fclose(file_) != 0 && !failed_) failed(errno);
    file_ = nullptr;
  }

 private:
  void send(std::string_view text) {
    if (!failed_ && !text.empty() &&
        std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
      failed(errno);
    }
    if (text.data() == pending_.data()) pending_.clear();
  }

  void failed(int error) {
    failed_ = true;
    folder_.fail(path_, error);
  }

  FileFolder& folder_;
  std::string path_;
  std::FILE* file_;
  bool owned_;
  bool failed_ = false;
  std::string pending_;
};

// Takes what it is given and keeps nothing: the document of a place that has failed.
class LostDocument : public Document {
 public:
  void write(std::string_view) override {}
  void close() override {}
};

}  // namespace

// The thread that writes a folder's files in the background. It is given orders (a
// document to create, bytes for it, its end) and carries them out one after the
// other; whoever gives them waits only while much is waiting to be written.
class FileFolder::Writer {
 public:
  explicit Writer(FileFolder& folder) : folder_(folder), thread_(&Writer::run, this) {}
  ~Writer() { finish(); }

  // The number of a new document of that name.
  int create(const std::string& name) {
    const int document = documents_++;
    give({Order::Create, document, name, {}});
    return document;
  }
  // Takes the bytes for the document, leaving an empty buffer in their place.
  void write(int document, TextBuffer& bytes) {
    TextBuffer taken = buffer();
    taken.swap(bytes);
    give({Order::Write, document, {}, std::move(taken)});
  }
  void close(int document) { give({Order::Close, document, {}, {}}); }

  void finish() {
    {
      std::lock_guard lock(mutex_);
      if (ended_) return;
      ended_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // What a document gathers of small pieces before it hands them over.
  static constexpr std::size_t CHUNK = 1 << 16;

 private:
  struct Order {
    enum Kind { Create, Write, Close } kind;
    int document;
    std::string name;
    TextBuffer bytes;
  };
  // At most this many bytes wait to be written; the buffers written are kept for
  // new bytes, as many as can be waiting.
  static constexpr std::size_t WAITING_LIMIT = 8 * CHUNK;
  static constexpr std::size_t SPARE_BUFFERS = 10;

  // An empty buffer with room for what a page writes at a time.
  TextBuffer buffer() {
    TextBuffer buffer;
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    buffer.reserve(2 * CHUNK);
    return buffer;
  }

  void give(Order order) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return waiting_ < WAITING_LIMIT; });
      waiting_ += order.bytes.size();
      orders_.push_back(std::move(order));
    }
    changed_.notify_all();
  }

  void run() {
    std::map<int, std::unique_ptr<Document>> open;
    for (;;) {
      Order order;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !orders_.empty() || ended_; });
        if (orders_.empty()) return;
        order = std::move(orders_.front());
        orders_.pop_front();
      }
      switch (order.kind) {
        case Order::Create:
          open[order.document] = folder_.createNow(order.name);
          break;
        case Order::Write:
          open[order.document]->write(order.bytes.view());
          break;
        case Order::Close:
          open[order.document]->close();
          open.erase(order.document);
          break;
      }
      {
        std::lock_guard lock(mutex_);
        waiting_ -= order.bytes.size();
        if (order.kind == Order::Write && spare_.size() < SPARE_BUFFERS) {
          order.bytes.clear();
          spare_.push_back(std::move(order.bytes));
        }
      }
      changed_.notify_all();
    }
  }

  FileFolder& folder_;
  int documents_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Order> orders_;
  std::size_t waiting_ = 0;
  std::vector<TextBuffer> spare_;
  bool ended_ = false;
  std::thread thread_;  // the last member: it starts once the others are made
};

// A document written in the background: small pieces are gathered, large ones handed
// over as they are.
class FileFolder::BackgroundDocument : public Document {
 public:
  BackgroundDocument(Writer& writer, int document) : writer_(writer), document_(document) {}
  ~BackgroundDocument() override { close(); }

  void write(std::string_view text) override {
    gathered_.append(text);
    if (gathered_.size() >= Writer::CHUNK) writer_.write(document_, gathered_);
  }
  void take(TextBuffer& text) override {
    if (gathered_.size() != 0) writer_.write(document_, gathered_);
    if (text.size() != 0) writer_.write(document_, text);
  }
  void close() override {
    if (closed_) return;
    closed_ = true;
    if (gathered_.size() != 0) writer_.write(document_, gathered_);
    writer_.close(document_);
  }

 private:
  Writer& writer_;
  int document_;
  TextBuffer gathered_;
  bool closed_ = false;
};

FileFolder::FileFolder(std::string folder, bool removeOld, bool background)
    : folder_(std::move(folder)), removeOld_(removeOld) {
  if (!folder_.empty()) {
    std::error_code error;
    // In a folder made now there is nothing to remove.
    if (std::filesystem::create_directories(folder_, error)) removeOld_ = false;
    if (error) problem_ = "cannot make the folder " + visibleName(folder_) + ": " + error.message();
  }
  if (background && problem_.empty()) writer_ = std::make_unique<Writer>(*this);
}

FileFolder::~FileFolder() = default;

void FileFolder::finish() {
  if (writer_) writer_->finish();
}

void FileFolder::fail(const std::string& path, int error) {
  if (problem_.empty()) problem_ = "cannot write " + visibleName(path) + ": " + std::strerror(error);
}

std::unique_ptr<Document> FileFolder::create(const std::string& name) {
  if (writer_) return std::make_unique<BackgroundDocument>(*writer_, writer_->create(name));
  return createNow(name);
}

std::unique_ptr<Document> FileFolder::createNow(const std::string& name) {
  if (!problem_.empty()) return std::make_unique<LostDocument>();
  if (name == "-") return std::make_unique<FileDocument>(*this, "standard output", stdout, false);
  const std::string path = pathIn(folder_, name);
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
