#include "norvane/domain/json/secret_memory.hpp"

#include <openssl/crypto.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace norvane_domain::json {
namespace {

std::size_t whole_pages(std::size_t size) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t wanted = size == 0 ? 1 : size;
  return (wanted + page - 1) / page * page;
}

}  // namespace

char* allocate_secret_block(std::size_t size) {
  const std::size_t length = whole_pages(size);
  void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  // Only a dump is affected: a kernel without the advice still gets a usable block.
  (void)::madvise(block, length, MADV_DONTDUMP);
  return static_cast<char*>(block);
}

void release_secret_block(char* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  const std::size_t length = whole_pages(size);
  OPENSSL_cleanse(block, length);
  ::munmap(block, length);
}

void wipe_and_delete(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  OPENSSL_cleanse(block, size);
  ::operator delete(block);
}

}  // namespace norvane_domain::json
