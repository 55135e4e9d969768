// The data folder's lock as the game takes it: a short wait, then the
// program's own message when another player's program holds it.
#pragma once

#include <string>

#include "platform/screen/window_kit.h"
#include "xbase/folder_lock.h"

namespace quizdata {

// Takes the lock of the data folder, shared to read or alone to change it.
// When other processes hold it all the while, shows "Quiz In Use, Try Again
// Later." and tries again, at most `tries` times in all, and never again
// after a hang-up; false when every try failed.
bool lock_data_folder(screen::WindowKit& wk, const std::string& folder, xbase::FolderLock& lock, int tries = 1,
                      xbase::LockKind kind = xbase::LockKind::kExclusive);

// The box that says another player's program has the quiz.
void show_quiz_in_use(screen::WindowKit& wk);

}  // namespace quizdata
