/*
 * Measures one undisturbed run in write calls, then repeats it on fresh copies of the same folder,
 * aiming a kill at a count drawn from that range and checking what is left on disk. The
 * undisturbed run has to come first and show no fault: its count bounds the draw, and a fault of
 * its own would be blamed on the kills. Results gather in one KillReport, as fault texts and as
 * counters of where the kills fell.
 */
#include "stress/kill_trials.h"

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "harness/game_harness.h"
#include "stress/folder_check.h"
#include "stress/kill_script.h"
#include "stress/pty_game.h"

namespace stress {

namespace fs = std::filesystem;

namespace {

constexpr int kRunMs = 60000;  // far more than a whole run takes

// A copy of the pristine folder's data files.
void copy_data(const harness::DataDir& from, const harness::DataDir& to) {
  for (const auto& e : fs::directory_iterator(from.data()))
    if (e.is_regular_file()) fs::copy_file(e.path(), to.data() + "/" + e.path().filename().string());
}

// Starts the program and types the run once it has drawn its first screen.
// Returns the write calls made by then.
long start_and_type(PtyGame& game, const std::string& bytes) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunMs);
  while (game.output_bytes() < 200 && game.running() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Read before typing, so that this count covers start-up alone and the kill points drawn above
  // it fall in the played part.
  const long calls = game.write_calls();
  game.type(bytes);
  return calls;
}

// PtyGame::wait gives -1 for a program still running at its time limit, which must not be decoded
// as an exit status.
bool ended_well(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace

KillReport run_kill_trials(const std::string& binary, int trials, unsigned seed) {
  KillReport report;
  harness::DataDir pristine;
  write_kill_folder(pristine);
  const std::string bytes = terminal_bytes(kill_run_keys());

  // A whole run: how many write calls it makes, and that it ends soundly.
  long typed_at = 0;
  {
    harness::DataDir dir;
    copy_data(pristine, dir);
    PtyGame game(binary, dir.data(), dir.work());
    if (!game.started()) {
      report.faults.push_back("the program does not start");
      return report;
    }
    typed_at = start_and_type(game, bytes);
    // The highest sample is kept because write_calls gives -1 when the counter cannot be read, as
    // may happen once the program is gone.
    long most = typed_at;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunMs);
    while (game.running() && std::chrono::steady_clock::now() < end) most = std::max(most, game.write_calls());
    const int status = game.wait(1000);
    if (!ended_well(status)) report.faults.push_back("a run without a kill did not end normally");
    for (const std::string& f : folder_faults(dir)) report.faults.push_back("a run without a kill: " + f);
    if (dir.read_numbers("../work/GWSTUDY.DBF", "RECORD").size() != static_cast<size_t>(16 * kKillGames))
      report.faults.push_back("a run without a kill did not fill the study table");
    report.calls_in_a_run = most;
    // With no call after the typing the draw below would have no range: 40 for both would ask for
    // a number from 41 to 40.
    if (!report.faults.empty() || most <= typed_at) return report;
  }

  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(typed_at + 1, report.calls_in_a_run);
  for (int trial = 1; trial <= trials; ++trial) {
    const long at = moment(random);
    const std::string label = "trial " + std::to_string(trial) + " (killed at write call " + std::to_string(at) + ")";
    harness::DataDir dir;
    copy_data(pristine, dir);
    {
      // The game is destroyed at the end of this block, before the folder is examined.
      PtyGame game(binary, dir.data(), dir.work());
      start_and_type(game, bytes);
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunMs);
      // There is no sleep between polls, since a pause would let the program run further past the
      // chosen call.
      while (game.running() && game.write_calls() < at && std::chrono::steady_clock::now() < end) {
      }
      if (game.running()) {
        game.kill_now();
        ++report.killed;
      }
      if (game.wait(5000) == -1) report.faults.push_back(label + ": the program did not end");
    }
    ++report.trials;
    if (!dir.exists("ROME3.NTX")) ++report.in_shuffle;
    const size_t studied =
        fs::exists(dir.work() + "/GWSTUDY.DBF") ? dir.read_numbers("../work/GWSTUDY.DBF", "RECORD").size() : 0;
    // 16 blocks in each of 5 games make 80 records, so 1 to 79 places the kill among the appends.
    if (studied > 0 && studied < static_cast<size_t>(16 * kKillGames)) ++report.in_appends;
    if (data_folder_faults(dir).empty() && dir.read_catalogue().front().next_item != 0) ++report.in_write_back;
    for (const std::string& f : data_folder_faults(dir)) report.faults.push_back(label + ": " + f);
    for (const std::string& f : study_table_faults(dir)) {
      // pair_faults returns before the index if the table has a fault, so leaving the loop here
      // drops no table fault. The trial counts once however many faults its index has.
      if (f.rfind("GWSTUDY.NTX: ", 0) == 0) {
        ++report.study_index_behind;
        break;
      }
      report.faults.push_back(label + ": " + f);
    }
  }
  return report;
}

}  // namespace stress
