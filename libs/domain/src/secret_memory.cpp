#include "norvane/domain/json/secret_memory.hpp"

#include <openssl/crypto.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <new>

namespace norvane_domain::json {
namespace {

std::size_t whole_pages(std::size_t size) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t wanted = size == 0 ? 1 : size;
  return (wanted + page - 1) / page * page;
}

// Single pages given back are kept, zeroed and still left out of dumps, for the next block: most secret blocks are one page, and mapping
// and unmapping one for each control call costs a TLB flush on every processor the process runs on.
class SparePages {
 public:
  char* take() {
    std::lock_guard lock(mutex_);
    return count_ == 0 ? nullptr : pages_[--count_];
  }
  bool keep(char* page) {
    std::lock_guard lock(mutex_);
    if (count_ == pages_.size()) return false;
    pages_[count_++] = page;
    return true;
  }

 private:
  std::mutex mutex_;
  std::array<char*, 32> pages_{};
  std::size_t count_ = 0;
};

// Never destroyed, so a block released while the process exits still finds it.
SparePages& spare_pages() {
  static auto* pages = new SparePages;
  return *pages;
}

}  // namespace

char* allocate_secret_block(std::size_t size) {
  const std::size_t length = whole_pages(size);
  if (length == whole_pages(1)) {
    if (char* page = spare_pages().take()) return page;
  }
  void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  // Only a dump is affected: a kernel without the advice still gets a usable block.
  (void)::madvise(block, length, MADV_DONTDUMP);
  return static_cast<char*>(block);
}

void release_secret_block(char* block, std::size_t size) noexcept {
  release_secret_block(block, size, whole_pages(size));
}

void release_secret_block(char* block, std::size_t size, std::size_t written) noexcept {
  if (block == nullptr) return;
  const std::size_t length = whole_pages(size);
  OPENSSL_cleanse(block, std::min(written, length));
  if (length == whole_pages(1) && spare_pages().keep(block)) return;
  ::munmap(block, length);
}

void wipe_and_delete(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  OPENSSL_cleanse(block, size);
  ::operator delete(block);
}

}  // namespace norvane_domain::json
