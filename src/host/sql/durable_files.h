#pragma once
// File steps of backups and restores that must survive a crash or a full
// disk: copies flushed to the disk before they count, renames made durable in
// their folder, room checked before anything is written. Every failure throws
// SqlError with the text the page shows.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quorvane::host::sql {

// `file` with `suffix` appended to its name ("quorvane.db" + "-wal").
std::filesystem::path with_suffix(const std::filesystem::path& file, std::string_view suffix);

// "not enough free space: ..." naming the bytes needed and those free.
std::string not_enough_space_text(const std::filesystem::path& folder, std::uint64_t needed, std::uint64_t free);

// Bytes an unprivileged writer may still put into the file system of `folder`.
std::uint64_t free_bytes(const std::filesystem::path& folder);

// Throws the not-enough-space text when `folder` has less than `needed` free.
void require_free_space(const std::filesystem::path& folder, std::uint64_t needed);

// Opens `file` for reading without waiting for a writer (a named pipe's open
// would) and answers its descriptor; throws SqlError when it cannot be opened
// or is not a regular file.
int open_regular_file(const std::filesystem::path& file);

// Copies `from` (a regular file) to the new file `to` (mode 0600, refused when it exists) and
// flushes it to the disk. `progress` hears the bytes copied so far. On any
// failure `to` is removed; a full disk throws the not-enough-space text.
void copy_durably(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::function<void(std::uint64_t)>& progress = {});

// Flushes a file's contents, or a folder's entries, to the disk.
void flush_file(const std::filesystem::path& file);
void flush_folder(const std::filesystem::path& folder);

// rename(2), then the folders involved flushed.
void rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `wanted`, or, when that name is taken, to the first free
// of "<stem>_2<ext>", "<stem>_3<ext>", ... (never replacing a file); the
// folders involved flushed. Answers the name it took.
std::filesystem::path rename_to_free_name(const std::filesystem::path& from, const std::filesystem::path& wanted);

// Writes `text` as the whole new content of `file`, durably.
void write_durably(const std::filesystem::path& file, std::string_view text);

// Removes a database file with its journal, log and shared-memory companions;
// never throws (a cleanup on the way out of a failure).
void remove_database_files(const std::filesystem::path& file) noexcept;

// True when both paths name one existing file.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace quorvane::host::sql
