#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvane::host::fs_ops {

// File operations on paths the scope has already admitted and resolved.
// Each throws FacilityError with a readable text naming the path.
/**
 * The file's bytes from `offset` on (0: the start); with a limit, at most `limit` of them
 * (a header read, or one end of a file too large to cross the bridge whole).
 */
std::string read_all(const std::filesystem::path& p, std::optional<std::uint64_t> limit = std::nullopt,
                     std::uint64_t offset = 0);
void write_all(const std::filesystem::path& p, const std::string& bytes, bool append, bool create);
nlohmann::ordered_json stat_of(const std::filesystem::path& p, bool follow);
nlohmann::json read_dir(const std::filesystem::path& p);
void make_dir(const std::filesystem::path& p, bool recursive);
void remove(const std::filesystem::path& p, bool recursive);
void rename(const std::filesystem::path& from, const std::filesystem::path& to);
void copy_file(const std::filesystem::path& from, const std::filesystem::path& to);
void truncate(const std::filesystem::path& p, std::uint64_t length);

}  // namespace quorvane::host::fs_ops
