#pragma once

#include <cstddef>

// Memory for bytes that may be a secret. A block of the secret kind has whole pages of its own that are left
// out of core dumps, so a crash while it is held never writes it to disk; every kind of block here is zeroed
// over its whole size before it is given back.
namespace norvane_domain::json {

// A block of at least `size` bytes (at least one) on pages of its own; std::bad_alloc when none is left.
char* allocate_secret_block(std::size_t size);
// Zeroes the block (the size it was allocated with) and gives its pages back. Null is ignored.
void release_secret_block(char* block, std::size_t size) noexcept;
// The same for a block of which only the first `written` bytes were ever written: a block comes zeroed, so
// zeroing those leaves all of it zero.
void release_secret_block(char* block, std::size_t size, std::size_t written) noexcept;

// Zeroes a block from operator new over `size` bytes and deletes it.
void wipe_and_delete(void* block, std::size_t size) noexcept;

// A container allocator whose blocks are zeroed before they are released: growing or dropping the container
// leaves none of its bytes in freed memory.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
  void deallocate(T* block, std::size_t count) noexcept { wipe_and_delete(block, count * sizeof(T)); }
  template <class U>
  friend bool operator==(const WipingAllocator&, const WipingAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace norvane_domain::json
