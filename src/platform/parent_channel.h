// The child's end of the channel that ChildProcess opened to its parent.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik::platform {

class ParentChannel {
 public:
  // Takes the inherited channel and closes every other inherited descriptor
  // beyond the standard ones. The process ends when its parent does.
  ParentChannel();
  ~ParentChannel();
  ParentChannel(const ParentChannel&) = delete;
  ParentChannel& operator=(const ParentChannel&) = delete;

  // Reads exactly `size` bytes; false when the parent closed the channel.
  bool Read(char* data, size_t size);
  // Writes all of `bytes`; false when the parent is gone.
  bool Write(std::string_view bytes);

 private:
  std::intptr_t read_;  // the system's handles of the channel (the same on POSIX)
  std::intptr_t write_;
};

}  // namespace tarvik::platform
