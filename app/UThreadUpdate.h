// The self-updater's log, "logUpdate.txt": the application's log format and
// its 3000-line limit; written from the updater's worker thread and from the
// user-interface thread, by the updater alone.
#pragma once

#include <string_view>

namespace UThreadUpdate {
// One entry; raises when the file cannot be written.
void Log(std::string_view Texto);
}  // namespace UThreadUpdate
