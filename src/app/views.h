#pragma once
// The interface's drawing functions (declared in the ui folder, which the
// games, mods and log views include too) and the main window's title.
#include "games/window_title.h"
#include "ui/views.h"
