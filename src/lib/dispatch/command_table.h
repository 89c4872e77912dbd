#pragma once
#include "lib/dispatch/command_types.h"

#include <span>
#include <string_view>

namespace quorvane {

// All 35 commands; the dispatcher and the tests read this one table.
std::span<const CommandEntry> command_table();

// Finds a command by its exact name: a length test first, then a byte
// comparison among the names of that length. No allocation.
const CommandEntry* find_command(std::string_view name);

}  // namespace quorvane
