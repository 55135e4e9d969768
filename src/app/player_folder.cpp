#include "app/player_folder.h"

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
    data_home = *home + "/.local/share";
  }
  return *data_home + "/gridwit/quizzes";
}

DefaultFolder default_data_folder(const EnvironmentLookup& getenv, const std::string& program) {
  DefaultFolder result;
  if (xbase::file_exists("GW.DBF", xbase::real_disk())) return result;
  const std::string folder = player_folder_path(getenv);
  if (folder.empty()) return result;
  if (holds_catalogue(folder)) {
    result.data_directory = folder;
    return result;
  }

  // The samples are made beside the folder and renamed into place, so the
  // folders above it must be there.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ec);
  xbase::PosixFileSystem disk;
  std::ostringstream out;
  std::ostringstream kit_errors;
  std::string error;
  if (quizrules::make_sample_folder(folder, disk, out, kit_errors, &error)) {
    result.data_directory = folder;
    result.note = program + ": made your quiz folder " + folder;
  } else if (holds_catalogue(folder)) {
    // Another run made it at the same moment.
    result.data_directory = folder;
  } else {
    if (error.empty()) error = "cannot make the folder " + folder + (ec ? ": " + ec.message() : "");
    result.note = program + ": no sample quizzes for you: " + error;
  }
  return result;
}

}  // namespace app
