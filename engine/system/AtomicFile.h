#pragma once
// Whole-file replacement that survives a crash at any moment: the bytes go to "<path>.tmp", which is
// synced and then renamed over `path`; the folder is synced last so the rename itself is durable.
// A reader therefore finds the old file or the new one, never a mixture.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// The temporary file a write goes through (a stale one is what a crash leaves behind).
std::string atomicTempPathFor(const std::string& path);

// Replaces `path` with `bytes`, file mode `mode`. On failure the old file is untouched, the temporary
// file is removed and `error` says which step failed.
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                                       std::string& error);

// Creates `directory` and its missing parents (new folders get `mode`). True when it exists afterwards.
[[nodiscard]] bool makeDirectories(const std::string& directory, mode_t mode, std::string& error);

// Test seam: runs after the temporary file is written and synced, just before the rename. Tests use
// it to stop a process at the worst moment. Null removes it.
void setBeforeRenameHookForTesting(std::function<void(const std::string& tempPath)> hook);

}  // namespace engine
