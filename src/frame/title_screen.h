// The animated title screen and the four-line header.
#pragma once

#include "frame/frame_state.h"
#include "platform/console/random.h"

namespace frame {

// Recolours the title from `random` until a key is pressed, then draws the
// header.
void title_screen(screen::WindowKit& wk, console::Random& random, const FrameState& frame);
void header_redraw(screen::WindowKit& wk, const FrameState& frame);

}  // namespace frame
