// The player set-up screen: names and options.
#pragma once

#include "play/session.h"

namespace play {

// Takes the names and options; false when the quiz is not to be played.
// With the study sheet on, the study table is made anew (and the option
// turned off when it cannot be).
bool run_setup_screen(const Session& s);

}  // namespace play
