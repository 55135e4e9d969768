/*
 * Tries three places in turn: the current directory, a player's folder that already holds a
 * catalogue, and a new folder filled with samples. A mark file beside the folder carries the note
 * about its making from run to run: default_data_folder writes it and run_started deletes it.
 */
#include "app/player_folder.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>

#include "xbase/file_system.h"
#include "xbase/table_kit.h"
#include "quizrules/sample_folder.h"

namespace app {
namespace {

// An absolute path from the environment, without its trailing slashes ("/"
// becomes empty); nullopt when the variable is unset or not absolute.
std::optional<std::string> absolute_setting(const EnvironmentLookup& getenv, const char* name) {
  const char* value = getenv(name);
  // An empty value fails the '/' test too, so it counts as unset.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  std::string path = value;
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

bool holds_catalogue(const std::string& folder) { return xbase::file_exists(folder + "/GW.DBF", xbase::real_disk()); }

}  // namespace

std::string player_folder_path(const EnvironmentLookup& getenv) {
  std::optional<std::string> data_home = absolute_setting(getenv, "XDG_DATA_HOME");
  if (!data_home) {
    const std::optional<std::string> home = absolute_setting(getenv, "HOME");
    if (!home) return {};
    // A HOME of "/" arrives here as an empty string, not as nullopt, and still gives the absolute
    // path "/.local/share".
    data_home = *home + "/.local/share";
  }
  return *data_home + "/gridwit/quizzes";
}

DefaultFolder default_data_folder(const EnvironmentLookup& getenv, const std::string& program) {
  DefaultFolder result;
  std::error_code ec;
  if (xbase::file_exists("GW.DBF", xbase::real_disk())) return result;
  const std::string folder = player_folder_path(getenv);
  if (folder.empty()) return result;
  const std::string mark = folder + ".new";
  if (holds_catalogue(folder)) {
    result.data_directory = folder;
    // A mark still there means that no run has removed it since the folder was made, so the same
    // note is given again.
    if (std::filesystem::exists(mark, ec)) {
      result.note = program + ": made your quiz folder " + folder;
      result.new_mark = mark;
    }
    return result;
  }

  // The samples are made beside the folder and renamed into place, so the
  // folders above it must be there.
  std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ec);
  xbase::PosixFileSystem disk;
  std::ostringstream out;
  std::ostringstream kit_errors;
  std::string error;
  if (quizrules::make_sample_folder(folder, disk, out, kit_errors, &error)) {
    result.data_directory = folder;
    result.note = program + ": made your quiz folder " + folder;
    // If the mark cannot be written, the note is still given this time, but later runs will not
    // repeat it.
    if (std::FILE* f = std::fopen(mark.c_str(), "w")) {
      std::fclose(f);
      result.new_mark = mark;
    }
  } else if (holds_catalogue(folder)) {
    // Another run made it at the same moment.
    result.data_directory = folder;
  } else {
    // The maker's own message comes first; ec, left by create_directories, only adds a reason when
    // that message is empty.
    if (error.empty()) error = "cannot make the folder " + folder + (ec ? ": " + ec.message() : "");
    result.note = program + ": no sample quizzes for you: " + error;
  }
  return result;
}

void run_started(const DefaultFolder& folder) {
  if (folder.new_mark.empty()) return;
  std::error_code ignored;
  // With an error code a failed removal does not throw; the mark stays and the next run repeats
  // the note.
  std::filesystem::remove(folder.new_mark, ignored);
}

}  // namespace app
