// What ZEB takes from the host: the setting that tells whether the game started
// it, and the message-file operations on the game's data folder "../data/",
// relative to the current directory.
#pragma once
#include "zeb/zeb_run.h"

namespace zeb {

// The value of ZEB_IN_GAME, or null when it is not set.
const char* HostInGameSetting();

// Operations on "../data/<name>" through the host's file system.
MessageFileOps HostMessageFiles();

}  // namespace zeb
