// The colour or monochrome decision and the role attributes.
#pragma once

#include <cstdint>

#include "frame/frame_state.h"
#include "platform/console/console.h"

namespace frame {

int16_t colour_display_test(const console::Console& console);
void colour_scheme_set(ColourScheme& c, const console::Console& console);

}  // namespace frame
