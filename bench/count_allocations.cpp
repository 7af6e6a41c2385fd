// A library to preload into a program (LD_PRELOAD) that counts the program's calls of
// malloc, calloc, realloc and the aligned allocations (operator new calls malloc), and
// at the program's normal end writes the count, one decimal line, to the file that
// FXREF_ALLOCATION_COUNT names. bench/run.sh counts what fxref allocates on a small
// and on a large input: what the large one needs more is what a line or a token costs.
// glibc only: the allocations themselves are glibc's own, under their other names.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::atomic<std::uint64_t> allocations{0};

void count() { allocations.fetch_add(1, std::memory_order_relaxed); }

bool powerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Runs after main has returned or exit was called; writes with system calls only.
__attribute__((destructor)) void report() {
  const char* path = std::getenv("FXREF_ALLOCATION_COUNT");
  if (path == nullptr) return;
  char text[24];
  char* end = text + sizeof text;
  char* p = end;
  *--p = '\n';
  std::uint64_t n = allocations.load();
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const ssize_t written = ::write(fd, p, static_cast<std::size_t>(end - p));
  static_cast<void>(written);
  ::close(fd);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  count();
  return __libc_malloc(size);
}

void* calloc(std::size_t number, std::size_t size) {
  count();
  return __libc_calloc(number, size);
}

void* realloc(void* p, std::size_t size) {
  count();
  return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  if (!powerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
  count();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *result = p;
  return 0;
}

void* valloc(std::size_t size) {
  count();
  return __libc_memalign(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), size);
}

}  // extern "C"
