/*
 * Hands a descriptor from owner to owner through release and reset, with -1 marking an empty owner
 * that has nothing to close.
 */
#pragma once

namespace norvane_platform {

// Sole owner of an open descriptor; closes it when dropped.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return descriptor_; }
  // Descriptor 0 counts as open; a failed open's -1 can be wrapped first and tested here.
  bool valid() const { return descriptor_ >= 0; }
  // Nothing is closed here: the caller must close the returned descriptor.
  int release() {
    int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }
  void reset(int descriptor = -1);

 private:
  int descriptor_ = -1;
};

}  // namespace norvane_platform
