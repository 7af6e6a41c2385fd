#include "views/documents.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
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
#include "platform/interrupt.h"

namespace fxref {

bool goneProcessNamed(std::string_view name, std::size_t at) {
  // PID "-" and more, the PID in decimal.
  long long pid = 0;
  std::size_t end = at;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9' && end - at < 10) {
    pid = pid * 10 + (name[end] - '0');
    ++end;
  }
  if (end == at || end >= name.size() || name[end] != '-' || pid <= 1 || pid > INT_MAX)
    return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// Views write many small pieces and some large ones. The small ones are gathered up
// to a block; a large one goes out as it is, in one write, rather than be copied. (A
// buffer size given to setvbuf without a buffer is not kept: the stream's buffer
// would be the file system's block.)
constexpr std::size_t FILE_BLOCK = 1 << 16;
constexpr std::size_t SMALL_PIECE = 1 << 12;

// A file written as the views write it. Unnamed, it is a file of no name in its
// folder until it is closed whole and given its name (path); one that failed is never
// named, and goes with its descriptor. temporary, when not empty, is the name it is
// written under until it is closed whole and takes its own; one that failed is
// removed. Written as it is (no temporary), a regular file that failed is removed.
class FileDocument : public Document {
 public:
  enum class Kind { File, Unnamed, AsItIs, StandardOutput };
  FileDocument(FileFolder& folder, std::string path, std::string temporary, std::FILE* file,
               Kind kind)
      : folder_(folder),
        path_(std::move(path)),
        temporary_(std::move(temporary)),
        file_(file),
        kind_(kind) {
    if (kind_ != Kind::StandardOutput) std::setvbuf(file_, nullptr, _IONBF, 0);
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
    if (kind_ == Kind::Unnamed && !failed_ && !name()) failed(errno);
    if (kind_ != Kind::StandardOutput && std::fclose(file_) != 0 && !failed_) failed(errno);
    file_ = nullptr;
    if (!temporary_.empty()) {
      if (!failed_ && std::rename(temporary_.c_str(), path_.c_str()) != 0) failed(errno);
      if (failed_) ::unlink(temporary_.c_str());
    } else if (failed_ && kind_ == Kind::File) {
      ::unlink(path_.c_str());
    }
  }

 private:
  // Gives the unnamed file its name (a file of that name that came meanwhile is
  // replaced); false, errno set, when it cannot be.
  bool name() {
    const int fd = ::fileno(file_);
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Only a privileged process may name a descriptor itself; any may name it through
      // what /proc shows of it.
      if (::linkat(fd, "", AT_FDCWD, path_.c_str(), AT_EMPTY_PATH) == 0) return true;
      if (errno != EEXIST) {
        char link[48];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        if (::linkat(AT_FDCWD, link, AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
      }
      if (errno != EEXIST || ::unlink(path_.c_str()) != 0) return false;
    }
    return false;
  }

  void send(std::string_view text) {
    if (!failed_ && !text.empty() &&
        std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
      failed(errno);
    }
    if (text.data() == pending_.data()) pending_.clear();
  }

  void failed(int error) {
    failed_ = true;
    if (kind_ == Kind::StandardOutput && error == EPIPE) {
      folder_.lostTheReader();
    } else {
      folder_.fail(path_, error);
    }
  }

  FileFolder& folder_;
  std::string path_;
  std::string temporary_;
  std::FILE* file_;
  Kind kind_;
  bool failed_ = false;
  std::string pending_;
};

// The part of a temporary name that says which program wrote it: ".NAME.fxref-".
constexpr std::string_view TEMPORARY_MARK = ".fxref-";

// Whether name is a temporary name (".BASE.fxref-PID-N"; of that BASE only, when base is
// not empty) whose process is gone: it was killed before the file was whole.
bool leftBehind(std::string_view name, std::string_view base) {
  if (name.size() < 2 || name[0] != '.') return false;
  const std::size_t mark = name.find(TEMPORARY_MARK, 1);
  if (mark == std::string_view::npos) return false;
  if (!base.empty() && name.substr(1, mark - 1) != base) return false;
  return goneProcessNamed(name, mark + TEMPORARY_MARK.size());
}

// Removes from the directory the temporary files of gone processes (of base only, when
// it is not empty).
void removeLeftovers(const std::string& directory, std::string_view base) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (leftBehind(entry->d_name, base)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// The number of the temporary files this process has made, for the next one's name.
std::atomic<unsigned long> temporaries{0};

// This process's number, as temporary names hold it; asked once for each process.
const std::string& processNumber() {
  static thread_local pid_t asked = 0;
  static thread_local std::string number;
  if (const pid_t pid = ::getpid(); pid != asked) {
    asked = pid;
    number = std::to_string(pid);
  }
  return number;
}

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
  void remove(const std::string& name) { give({Order::Remove, -1, name, {}}); }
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
    enum Kind { Create, Write, Close, Remove } kind;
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
        case Order::Remove:
          folder_.removeNow(order.name);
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

FileFolder::FileFolder(std::string folder, Names names, bool background)
    : folder_(std::move(folder)), names_(names), removeOld_(names == Names::Own) {
  // The folder is made with its first file; that it could not be made is known now:
  // the nearest part of its path that exists is not a folder, or cannot be written.
  std::string part = folder_;
  while (!part.empty()) {
    struct stat status {};
    if (::stat(part.c_str(), &status) == 0) {
      int error = 0;
      if (!S_ISDIR(status.st_mode)) {
        error = ENOTDIR;
      } else if (part != folder_ && ::access(part.c_str(), W_OK | X_OK) != 0) {
        error = errno;
      }
      if (error != 0) problem_ = "cannot make the folder " + visibleName(folder_) + ": " + std::strerror(error);
      break;
    }
    if (errno != ENOENT) {
      problem_ = "cannot make the folder " + visibleName(folder_) + ": " + std::strerror(errno);
      break;
    }
    while (part.size() > 1 && part.back() == '/') part.pop_back();
    const std::size_t slash = part.rfind('/');
    part = slash == std::string::npos ? "." : part.substr(0, slash == 0 ? 1 : slash);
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

void FileFolder::lostTheReader() {
  if (readerGone_) return;
  readerGone_ = true;
  noteInterrupt(SIGPIPE);
}

bool FileFolder::made() {
  if (made_ || folder_.empty()) return problem_.empty();
  made_ = true;
  std::error_code error;
  // In a folder made now there is nothing to remove.
  if (std::filesystem::create_directories(folder_, error)) removeOld_ = false;
  if (error) {
    problem_ = "cannot make the folder " + folder_ + ": " + error.message();
    return false;
  }
  if (removeOld_) removeLeftovers(folder_, "");
  return true;
}

std::unique_ptr<Document> FileFolder::create(const std::string& name) {
  if (writer_) return std::make_unique<BackgroundDocument>(*writer_, writer_->create(name));
  return createNow(name);
}

void FileFolder::remove(const std::string& name) {
  if (writer_) {
    writer_->remove(name);
  } else {
    removeNow(name);
  }
}

void FileFolder::removeNow(const std::string& name) {
  // A folder that is not there holds nothing to remove, and is not made for that.
  ::unlink(pathIn(folder_, name).c_str());
}

std::unique_ptr<Document> FileFolder::createNow(const std::string& name) {
  if (!problem_.empty() || readerGone_) return std::make_unique<LostDocument>();
  if (name == "-") {
    return std::make_unique<FileDocument>(*this, "standard output", "", stdout,
                                          FileDocument::Kind::StandardOutput);
  }
  if (!made()) return std::make_unique<LostDocument>();
  std::string path = pathIn(folder_, name);
  if (names_ == Names::Private) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      fail(path, errno);
      return std::make_unique<LostDocument>();
    }
    return std::make_unique<FileDocument>(*this, path, "", file, FileDocument::Kind::AsItIs);
  }
  if (removeOld_) ::unlink(path.c_str());
  if (names_ == Names::Given) {
    // A name given by the user: the file a symbolic link names is the one replaced,
    // and a device or a FIFO is written as it is.
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      if (char* real = ::realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
      }
    }
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      if (file == nullptr) {
        fail(path, errno);
        return std::make_unique<LostDocument>();
      }
      return std::make_unique<FileDocument>(*this, path, "", file, FileDocument::Kind::AsItIs);
    }
  }
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = path.substr(directory.size());
  if (names_ == Names::Own && unnamed_) {
    // A file of no name, which nobody can see until it is whole and which a process
    // killed outright leaves nothing of: where the file system can make one.
    const int fd =
        ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (std::FILE* file = ::fdopen(fd, "wb")) {
        return std::make_unique<FileDocument>(*this, path, "", file, FileDocument::Kind::Unnamed);
      }
      ::close(fd);
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      unnamed_ = false;  // it cannot: temporary names
    }
  }
  if (names_ == Names::Given) removeLeftovers(directory, base);
  const std::string temporary = directory + "." + base + std::string(TEMPORARY_MARK) +
                                processNumber() + "-" + std::to_string(temporaries.fetch_add(1));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    if (std::FILE* file = ::fdopen(fd, "wb")) {
      return std::make_unique<FileDocument>(*this, path, temporary, file, FileDocument::Kind::File);
    }
    ::close(fd);
    ::unlink(temporary.c_str());
  }
  // Nothing can be made beside it: it is written as it is.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    fail(path, errno);
    return std::make_unique<LostDocument>();
  }
  return std::make_unique<FileDocument>(*this, path, "", file, FileDocument::Kind::File);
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
