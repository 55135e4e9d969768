// Choosing a quiz and opening its tables; the introduction text.
#pragma once

#include <string>

#include "frame/frame_state.h"
#include "xbase/table_kit.h"
#include "quizdata/quiz_state.h"

namespace quizdata {

// Runs the quiz menu and opens the chosen quiz's tables (Quit opens none);
// false, after the program's message, when they cannot be opened.
bool choose_and_open_quiz(xbase::TableKit& kit, screen::WindowKit& wk, const frame::FrameState& frame,
                          QuizData& data);

// A FILENAME that keeps every quiz file inside the data directory: no slash,
// no NUL, not "." or "..".
bool quiz_file_name_is_safe(const std::string& file_name);

// The introduction text of the file at `path` (found in any case through
// `fs`), carriage returns dropped and cut at the first Ctrl-Z. False when
// there is no such file or it cannot be read.
bool read_intro_text(xbase::FileSystem& fs, const std::string& path, std::string& text);

// Shows the text (as read_intro_text gives it) in the introduction window
// under the given title and waits for a key.
void show_intro_text(screen::WindowKit& wk, const frame::ColourScheme& colours, const std::string& text,
                     const std::string& title);

}  // namespace quizdata
