// The run that the kill trials cut short, as keys: one player with the
// study sheet on plays five games of a quiz, missing every block in its
// clue window before revealing it (eighty study table appends, enough for
// the study index to split a page), then leaves the quiz without printing
// and quits (the catalogue's write-back). The quiz is shuffled and its
// SEQUENCE index rebuilt at the first game.
#pragma once

#include <string>

#include "harness/game_harness.h"

namespace stress {

inline constexpr int kKillGames = 5;
inline constexpr int kKillQuizItems = 2000;
inline constexpr int kKillCatalogueQuizzes = 100;

harness::Keys kill_run_keys();

// The same keys as the bytes a terminal sends for them.
std::string terminal_bytes(const harness::Keys& keys);

// The data folder of the trials: the quiz, first in a catalogue of a
// hundred quizzes that all use its files.
void write_kill_folder(harness::DataDir& dir);

}  // namespace stress
