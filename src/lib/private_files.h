#pragma once
#include <filesystem>
#include <string>

namespace quorvane {

// The application's data folder holds the farm's customers, prices and
// tokens: only its owner may enter it, and only the owner may read the
// database and its companion files.

// Creates `folder` (and what is missing above it) and gives the folder
// itself mode 0700. Answers an empty text, or the cause of the failure.
std::string make_private_folder(const std::filesystem::path& folder);

// Creates `file` empty with mode 0600 when it does not exist (so SQLite,
// which gives its -wal and -shm files the database's mode, makes those 0600
// too), and narrows an existing file and its -wal, -shm and -journal
// companions to 0600. Answers an empty text, or the cause of the failure.
std::string make_database_private(const std::filesystem::path& file);

// At start: narrows an existing data folder to 0700 and its database files to
// 0600; creates nothing. Failures are ignored (the folder may not exist yet).
void tighten_existing_data(const std::filesystem::path& folder, const std::string& database_name);

}  // namespace quorvane
