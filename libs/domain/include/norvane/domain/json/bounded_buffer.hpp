#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace norvane_domain::json {

// A byte buffer for text that may hold a secret, with a bound: writers append to it like a string, an
// append that would pass the bound is refused whole and marks the buffer overflowed, and every byte it
// ever held is zeroed before its memory is released (also when it grows). Its blocks are secret blocks, left
// out of core dumps.
class BoundedBuffer {
 public:
  explicit BoundedBuffer(std::size_t bound, std::size_t initial_capacity = 128);
  ~BoundedBuffer();
  BoundedBuffer(BoundedBuffer&& other) noexcept;
  BoundedBuffer& operator=(BoundedBuffer&& other) noexcept;
  BoundedBuffer(const BoundedBuffer&) = delete;
  BoundedBuffer& operator=(const BoundedBuffer&) = delete;

  // Bytes that fit in the block at hand are copied in place; growing and refusing are out of line.
  void append(const char* bytes, std::size_t count) {
    if (count != 0 && count <= capacity_ - size_ && count <= bound_ - size_ && !overflowed_) {
      std::memcpy(data_ + size_, bytes, count);
      size_ += count;
      return;
    }
    append_growing(bytes, count);
  }
  void push_back(char byte) { append(&byte, 1); }

  bool overflowed() const { return overflowed_; }
  std::size_t size() const { return size_; }
  std::size_t bound() const { return bound_; }
  std::string_view view() const { return {data_, size_}; }
  // Zeroes the content and starts again, keeping the capacity.
  void clear();

 private:
  void release();
  void append_growing(const char* bytes, std::size_t count);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t bound_ = 0;
  bool overflowed_ = false;
};

}  // namespace norvane_domain::json
