#include "norvane/platform/file_descriptor.hpp"

#include <unistd.h>

namespace norvane_platform {

void FileDescriptor::reset(int descriptor) {
  // close is never repeated: on Linux the descriptor is gone even when close reports EINTR.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = descriptor;
}

}  // namespace norvane_platform
