#pragma once
// Programs the user picked in an open dialog, remembered by the host across
// runs in one file of the data folder (mode 0600). Only the host writes it:
// the file facility refuses it, and a file that others could have written
// (another owner, open permissions, a link) is not read.
#include <filesystem>
#include <mutex>
#include <set>

namespace quorvane::host {

class PickedPrograms {
 public:
  explicit PickedPrograms(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }
  // `program` is a resolved path (no links).
  bool contains(const std::filesystem::path& program) const;
  // Remembers it and writes the file; a failed write is reported on stderr
  // and the program stays admitted for this run.
  void remember(const std::filesystem::path& program);

 private:
  void load();
  bool save() const;

  std::filesystem::path file_;
  mutable std::mutex m_;
  std::set<std::filesystem::path> programs_;
};

}  // namespace quorvane::host
