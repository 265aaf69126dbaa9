/*
 * Looks the setting up in the process environment, which owns the text.
 */
#include <cstdlib>

#include "zeb/host.h"
#include "zeb/in_game.h"

namespace zeb {

const char* HostInGameSetting() { return std::getenv(IN_GAME_VARIABLE); }

}  // namespace zeb
