// What every host's open file does alike: it is moved, never copied, and
// closed when it goes out of scope.
#include "platform/open_files.h"

#include <utility>

namespace dlward::platform {

File::File(int openDescriptor, std::string givenName, std::string foundAt)
    : descriptor(openDescriptor), name(std::move(givenName)), hostPath(std::move(foundAt)) {}

File::File(File&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)),
      name(std::move(other.name)),
      hostPath(std::move(other.hostPath)) {}

File& File::operator=(File&& other) noexcept {
  if (this == &other) return *this;
  (void)Close(*this);
  descriptor = std::exchange(other.descriptor, -1);
  name = std::move(other.name);
  hostPath = std::move(other.hostPath);
  return *this;
}

File::~File() { (void)Close(*this); }

}  // namespace dlward::platform
