// Every input the fuzzers found a fault with is kept under
// tests/regress/<target>/ and replayed here through the same target. The
// shared fixtures go through the table and index targets too: sound files
// must give no report at all, so the targets are known to reach the code
// they are meant to shake.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int run(fuzz::Target target, const std::string& bytes) {
  return target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(FuzzReplay, SavedInputsRunCleanThroughTheirTargets) {
  const fs::path root = fs::path(GRIDWIT_SOURCE_DIR) / "tests" / "regress";
  ASSERT_TRUE(fs::is_directory(root)) << root;
  // A folder named after no target would never be replayed.
  for (const auto& entry : fs::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(std::any_of(std::begin(fuzz::kTargets), std::end(fuzz::kTargets),
                            [&name](const fuzz::TargetInfo& t) { return name == t.name; }))
        << "tests/regress/" << name << " is no fuzz target's folder";
  }
  int replayed = 0;
  for (const fuzz::TargetInfo& t : fuzz::kTargets) {
    const fs::path folder = root / t.name;
    if (!fs::is_directory(folder)) continue;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().extension() != ".md") inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
      SCOPED_TRACE(input.string());
      run(t.run, read_bytes(input));  // a fault aborts the test program
      ++replayed;
    }
  }
  RecordProperty("replayed", replayed);
  EXPECT_GT(replayed, 0) << "no saved input under " << root;
}

TEST(FuzzReplay, SoundFixtureTablesWalkWithoutReports) {
  for (const char* name : fuzz::kIndexTables) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run(fuzz::table_walk, read_bytes(fs::path(GRIDWIT_FIXTURES) / name)), 0);
  }
}

TEST(FuzzReplay, SoundFixtureIndexesWalkAndCheckWithoutReports) {
  const std::vector<std::pair<const char*, const char*>> pairs = {
      {"GW.DBF", "GW.NTX"},           {"QUIZA1.DBF", "QUIZA3.NTX"},     {"QUIZA4.DBF", "QUIZA5.NTX"},
      {"GWSTUDY.DBF", "GWSTUDY.NTX"}, {"EMPTY.DBF", "EMPTY.NTX"},       {"NUMKEY.DBF", "NUMKEY.NTX"},
      {"WIDEKEY.DBF", "WIDEKEY.NTX"}, {"REPLACED.DBF", "REPLACED.NTX"}, {"FREELIST.DBF", "FREELIST.NTX"},
      {"DELREIDX.DBF", "DELREIDX.NTX"},
  };
  for (const auto& [table, index] : pairs) {
    SCOPED_TRACE(index);
    size_t which = 0;
    while (std::string(fuzz::kIndexTables[which]) != table) ++which;
    std::string input(1, static_cast<char>(which));
    input += read_bytes(fs::path(GRIDWIT_FIXTURES) / index);
    EXPECT_EQ(run(fuzz::index_walk, input), 0);
  }
}

TEST(FuzzReplay, SampleSourcesReadCleanly) {
  for (const auto& entry : fs::directory_iterator(fs::path(GRIDWIT_SOURCE_DIR) / "data")) {
    if (entry.path().extension() != ".quiz") continue;
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(run(fuzz::quiz_source, read_bytes(entry.path())), 0);
  }
}

}  // namespace
