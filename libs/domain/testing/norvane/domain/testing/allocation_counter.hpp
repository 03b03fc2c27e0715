#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

// Replaces the global allocation functions of the test program, counting the allocations of each thread, so
// that a test can show that a rule runs without allocating. Include it in exactly one source file of a test
// program: a second inclusion is a link error, not a silent second counter.
namespace norvane_domain::testing {

inline thread_local std::size_t allocation_count = 0;

inline void* counted_allocation(std::size_t size) {
  ++allocation_count;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace norvane_domain::testing

void* operator new(std::size_t size) {
  if (void* block = norvane_domain::testing::counted_allocation(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* block = norvane_domain::testing::counted_allocation(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return norvane_domain::testing::counted_allocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return norvane_domain::testing::counted_allocation(size);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
