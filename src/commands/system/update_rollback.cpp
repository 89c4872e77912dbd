// rollback_update: puts a backup back in place of the current file, keeping
// the current one under "<currentPath>.broken".
#include "commands/system/system_commands.h"
#include "commands/system/update_commands.h"

#include "lib/command_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvane::system {

nlohmann::ordered_json rollback_file(const std::string& current_path, const std::string& backup_path) {
  struct stat st {};
  if (::stat(backup_path.c_str(), &st) != 0) throw CommandError("Backup file does not exist: " + backup_path);

  if (::lstat(current_path.c_str(), &st) == 0) {
    const std::string aside = current_path + ".broken";
    // If the current file cannot be kept aside, stop: overwriting it would
    // lose the only copy.
    if (::rename(current_path.c_str(), aside.c_str()) != 0) {
      throw CommandError("rollback move-aside failed: " + std::string(std::strerror(errno)));
    }
  }
  if (::rename(backup_path.c_str(), current_path.c_str()) != 0) {
    throw CommandError("rollback rename failed: " + std::string(std::strerror(errno)));
  }
  nlohmann::ordered_json result;
  result["restored_from"] = backup_path;
  result["restored_to"] = current_path;
  return result;
}

boost::asio::awaitable<nlohmann::ordered_json> rollback_update(CommandContext&, const CommandArgs& args) {
  co_return rollback_file(args.text("currentPath"), args.text("backupPath"));
}

}  // namespace quorvane::system
