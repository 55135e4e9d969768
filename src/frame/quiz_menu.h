// The quiz selection menu.
#pragma once

#include <span>
#include <string>

#include "frame/frame_state.h"

namespace frame {

// Builds the menu of `titles` (the quizzes, then Quit) into a new window,
// windows.quiz_menu_window. The menu keeps a reference to each title: they
// must stay unchanged until the program ends.
void quiz_menu_build(screen::WindowKit& wk, const ColourScheme& c, std::span<const std::string> titles,
                     WindowSet& windows);

}  // namespace frame
