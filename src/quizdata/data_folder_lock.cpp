#include "quizdata/data_folder_lock.h"

bool lock_data_folder(ProgramState& s, xbase::FolderLock& lock, int tries, xbase::LockKind kind) {
  for (int attempt = 1;; ++attempt) {
    if (lock.acquire(s.data_directory, xbase::kFolderLockUsualWait, kind)) return true;
    show_quiz_in_use(s);
    if (attempt >= tries || s.console.hung_up()) return false;
  }
}

void show_quiz_in_use(ProgramState& s) {
  s.wk.message_box("", {"Quiz In Use, Try Again Later.", "", "Press Any Key..."});
}
