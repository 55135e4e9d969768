// A run that names no data directory, started where there is no catalogue,
// plays the player's own folder of quizzes, made from the sample quizzes on
// the first run: an installed game is started from anywhere.
#pragma once

#include <functional>
#include <string>

namespace app {

// Looks up an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// $XDG_DATA_HOME/gridwit/quizzes, or ~/.local/share/gridwit/quizzes when
// XDG_DATA_HOME is unset, empty or not an absolute path; empty when HOME is
// not an absolute path either.
std::string player_folder_path(const EnvironmentLookup& getenv);

struct DefaultFolder {
  // The data directory to play; empty for the current directory.
  std::string data_directory;
  // A line for standard error (without its newline): where the folder was
  // made, or why it could not be; empty when there is nothing to tell.
  std::string note;
  // The file that keeps the note of a new folder coming, run after run,
  // until a run really starts (one that a wrong locale or a missing
  // terminal stopped said it where no one may have seen it); empty when
  // there is none.
  std::string new_mark;
};

// The data directory of a run whose command line names none: the current
// directory when it holds a catalogue (GW.DBF in any case), else the
// player's folder, made from the sample quizzes when it holds no catalogue
// yet. When there is no such folder to be had, the current directory, as
// before, and `note` says why. `program` starts the note.
DefaultFolder default_data_folder(const EnvironmentLookup& getenv, const std::string& program);

// The run has started (the screen is up, the server listens): the new
// folder's note is not told again.
void run_started(const DefaultFolder& folder);

}  // namespace app
