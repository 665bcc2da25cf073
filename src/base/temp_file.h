// A file written under a temporary name beside its final one, so that the final name
// only ever holds a whole file. Failures raise EFileError naming the final file.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace tarvik::platform {
class File;
}

namespace tarvik::base {

class TempFile {
 public:
  // Creates a new, empty file with a unique name in the folder of `target`, which
  // must exist.
  explicit TempFile(const std::filesystem::path& target,
                    std::filesystem::perms permissions = std::filesystem::perms(0644));
  // Removes the file unless MoveToTarget gave it its final name.
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Removes the temporary files of `target` that a process ended before it could
  // remove them itself. Only for targets that one process writes at a time.
  static void RemoveLeftovers(const std::filesystem::path& target);

  const std::filesystem::path& Path() const { return path_; }
  void Write(std::string_view bytes);
  // Flushes the bytes to disk and closes the file.
  void Close();
  // Renames the file over the target, replacing whatever stands there. Durable: the
  // bytes are flushed before and the folder after, so the new name and its content
  // survive a power cut. Not durable (files that are only shown): nothing is flushed,
  // and a power cut may leave the old file, the new one or none.
  void MoveToTarget(bool duravel = true);

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  std::unique_ptr<platform::File> file_;  // null once closed
  bool moved_ = false;
};

}  // namespace tarvik::base
