/*
 * Retries the folder lock, with a message box after each failed wait.
 */
#include "quizdata/data_folder_lock.h"

namespace quizdata {

bool lock_data_folder(screen::WindowKit& wk, const std::string& folder, xbase::FolderLock& lock, int tries,
                      xbase::LockKind kind) {
  for (int attempt = 1;; ++attempt) {
    if (lock.acquire(folder, xbase::kFolderLockUsualWait, kind)) return true;
    show_quiz_in_use(wk);
    // Tested after the attempt, so even tries = 0 asks once and shows the box.
    if (attempt >= tries || wk.console().hung_up()) return false;
  }
}

void show_quiz_in_use(screen::WindowKit& wk) {
  wk.message_box("", {"Quiz In Use, Try Again Later.", "", "Press Any Key..."});
}

}  // namespace quizdata
