#pragma once
#include <functional>

namespace quorvane::host::sql {

// The points a restore and a backup pass, in order, where a crash leaves
// something different on the disk.
enum class RestoreStep {
  Copying,        // the chosen file is half copied beside the database
  Copied,         // the copy is whole and not yet checked
  Checked,        // the copy passed its checks and is recorded as the one to swap in
  SetAside,       // the old database has been renamed aside, the new one not yet in place
  Swapped,        // the new database is in place, the old one not yet moved to the backups
  BackupWritten,  // a backup is written under its temporary name, not yet checked
};

// Called at each step; nothing happens unless a test set a hook.
void reach(RestoreStep step);

// Test-only: `hook` hears every step (it may end the process there).
void set_restore_step_hook(std::function<void(RestoreStep)> hook);

}  // namespace quorvane::host::sql
