/*
 * Tests for null first, because strcmp must not be given one.
 */
#include "zeb/in_game.h"

#include <cstring>

bool IsInGame(const char* setting) { return setting != nullptr && std::strcmp(setting, "1") == 0; }
