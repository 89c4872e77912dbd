#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvane::host::fs_ops {

// File operations on paths the scope has already admitted and resolved.
// Each throws FacilityError with a readable text naming the path.

// The most one read hands back: its reply crosses the bridge as one message,
// base64 on top, and a page holds it whole. Larger files are read in parts
// (offset and length), or copied by the host without passing through the page.
inline constexpr std::uint64_t kMaxReadBytes = 32u * 1024u * 1024u;

/**
 * The file's bytes from `offset` on (0: the start); with a limit, at most `limit` of them
 * (a header read, or one part of a large file). A read of more than kMaxReadBytes is
 * refused before anything is read, with a text that names the size and the limit.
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
