// The bundled sample quizzes as a new data folder: a catalogue holding every
// sample quiz, with the player's guide GW.DOC beside it.
#pragma once

#include <ostream>
#include <string>

#include "xbase/file_system.h"

namespace quizrules {

// Makes `dir` a data folder of the sample quizzes and GW.DOC, and tells on
// `out` what it holds. A folder that does not exist yet is made beside its
// final name and renamed into place, so a failure leaves nothing behind; an
// existing folder is filled in place. A folder that already holds a
// catalogue (GW.DBF in any case) is refused. False with `error` set; the
// kit's own failures go to `err`.
bool make_sample_folder(const std::string& dir, xbase::FileSystem& fs, std::ostream& out, std::ostream& err,
                        std::string* error);

}  // namespace quizrules
