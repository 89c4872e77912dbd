#pragma once
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::slicer {

// One slicer family and the program names it installs under on Linux:
// distribution and tarball names, then the flatpak application id (the name
// of its launcher in flatpak's exports/bin).
struct KnownSlicer {
  std::string_view name;
  std::vector<std::string_view> executables;
  std::vector<std::string_view> appimage_prefixes;  // lower-case starts of AppImage file names
};

// The five slicers, in the order the folder search tries them.
std::span<const KnownSlicer> known_slicers();

// Vendor folder names tried below every base folder, in order.
std::span<const std::string_view> vendor_folder_names();

// Maps a program's file name to its slicer: the lower-case name must equal a
// known executable name, or be an AppImage whose name starts with one of the
// slicer's prefixes. Built afresh per search.
class SlicerNameLookup {
 public:
  SlicerNameLookup();
  std::optional<std::string> find(std::string_view file_name) const;
  size_t exact_keys() const { return by_name_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> by_name_;
};

// The slicer name of an AppImage file name (any case), or nullopt.
std::optional<std::string> appimage_slicer(std::string_view file_name);

}  // namespace quorvane::slicer
