#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

namespace norvane_desktop::bootstrap {

// Bytes that may hold a secret are built or kept here (a protected frame, the body of a command the page
// sent): the buffer starts at 128 bytes, its blocks are left out of core dumps, and every block it ever used
// is overwritten with zeros over its whole capacity before it goes back to the system.
class FrameBuffer {
 public:
  FrameBuffer();
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  void append(const char* bytes, std::size_t count);
  void push_back(char byte) { append(&byte, 1); }
  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }

  // Shown every block just before it is freed, after it was wiped; none to stop watching.
  using ReleaseObserver = std::function<void(std::span<const char>)>;
  static void set_release_observer_for_testing(ReleaseObserver observer);

 private:
  static void release(char* block, std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace norvane_desktop::bootstrap
