/*
 * Holds secret bytes in a growing block that never takes more content than its bound. Growth
 * copies into a fresh block and hands the old one back with its content length for wiping. An
 * append that would pass the bound is dropped whole and marks the buffer as overflowed until it is
 * cleared.
 */
#include "norvane/domain/json/bounded_buffer.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "norvane/domain/json/secret_memory.hpp"

namespace norvane_domain::json {

BoundedBuffer::BoundedBuffer(std::size_t bound, std::size_t initial_capacity)
    : capacity_(std::max<std::size_t>(1, std::min(bound, initial_capacity))), bound_(bound) {
  data_ = allocate_secret_block(capacity_);
}

BoundedBuffer::~BoundedBuffer() { release(); }

BoundedBuffer::BoundedBuffer(BoundedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      bound_(other.bound_),
      overflowed_(other.overflowed_) {}

BoundedBuffer& BoundedBuffer::operator=(BoundedBuffer&& other) noexcept {
  if (this != &other) {
    // Gives back the old block before its pointer is overwritten; the self-check keeps this from
    // destroying the content being moved.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    bound_ = other.bound_;
    overflowed_ = other.overflowed_;
  }
  return *this;
}

// Bytes past `size_` were never written since the block came zeroed or was last cleared: zeroing the content
// leaves the whole block zero.
void BoundedBuffer::release() {
  release_secret_block(std::exchange(data_, nullptr), capacity_, size_);
  size_ = capacity_ = 0;
}

void BoundedBuffer::append_growing(const char* bytes, std::size_t count) {
  // Subtracting avoids the wrap-around that size_ + count could have.
  if (overflowed_ || count > bound_ - size_) {
    overflowed_ = true;
    return;
  }
  if (count > capacity_ - size_) {
    // With bound 100, capacity 64 and size 60, adding 30 bytes asks for 128 and gets 100.
    std::size_t capacity = std::min(bound_, std::max(capacity_ * 2, size_ + count));
    char* grown = allocate_secret_block(capacity);
    if (size_ > 0) std::memcpy(grown, data_, size_);
    release_secret_block(std::exchange(data_, grown), capacity_, size_);
    capacity_ = capacity;
  }
  if (count > 0) std::memcpy(data_ + size_, bytes, count);
  size_ += count;
}

void BoundedBuffer::clear() {
  // Keeps the block for reuse.
  if (data_ != nullptr) OPENSSL_cleanse(data_, size_);
  size_ = 0;
  overflowed_ = false;
}

}  // namespace norvane_domain::json
