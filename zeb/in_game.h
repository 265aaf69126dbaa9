// Whether ZEB was started from the game's on-board console. The game marks the
// start by setting ZEB_IN_GAME to "1"; anything else, or no setting at all,
// means ZEB was started some other way.
#pragma once

namespace zeb {

constexpr const char* IN_GAME_VARIABLE = "ZEB_IN_GAME";

}  // namespace zeb

// True only when setting is exactly "1"; setting is null when the variable is unset.
bool IsInGame(const char* setting);
