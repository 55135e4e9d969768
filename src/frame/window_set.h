// The windows created once at start-up.
#pragma once

#include "frame/frame_state.h"

namespace frame {

void create_window_set(screen::WindowKit& wk, const ColourScheme& c, WindowSet& w);

}  // namespace frame
