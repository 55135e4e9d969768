// A data directory of the game, as the tool makes and reads it (its layout
// in folder_schema.h). Every table goes through the kit.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/file_system.h"
#include "xbase/folder_lock.h"
#include "xbase/table_kit.h"
#include "quizrules/folder_schema.h"
#include "quizrules/quiz.h"
#include "quizrules/tool_reporter.h"

namespace quizrules {

// The five files of a quiz, named in upper case.
struct QuizFileNames {
  explicit QuizFileNames(std::string_view file_name);
  std::string data_table;  // F1.DBF
  std::string data_index;  // F3.NTX
  std::string clue_table;  // F4.DBF
  std::string clue_index;  // F5.NTX
  std::string intro;       // F.TXT
};

struct CatalogueEntry {
  int32_t record = 0;
  std::string title;      // code page 437, trailing blanks removed
  std::string file_name;  // trailing blanks removed
  int32_t next_item = 0;
  int32_t high_score = 0;
};

struct AddResult {
  bool replaced = false;
  int32_t high_score = 0;  // kept from the quiz replaced
};

class DataDirectory {
 public:
  // `err` receives the kit's failures. A read-only directory opens every
  // table for reading only.
  DataDirectory(const std::string& dir, xbase::FileSystem& fs, std::ostream& err, bool read_only);

  // dir + name.
  std::string path(std::string_view name) const { return prefix_ + std::string(name); }
  const std::string& dir() const { return dir_; }
  xbase::TableKit& kit() { return kit_; }
  ToolReporter& reporter() { return reporter_; }
  xbase::FileSystem& fs() { return fs_; }

  // An empty catalogue, in a folder made when it is missing. Refuses a
  // folder that already holds a catalogue.
  bool create(std::string* error);

  // The live records of the catalogue, in record order.
  bool read_catalogue(std::vector<CatalogueEntry>* entries, std::string* error);

  // Writes the quiz and enters it in the catalogue: a quiz of the same file
  // name is replaced (its high score kept, NEXT_ITEM back to 0). Nothing
  // changes unless every new file could be written.
  bool add(const Quiz& quiz, AddResult* result, std::string* error);

  // Takes the quiz out of the catalogue and moves its files into the
  // folder `removed` beside the catalogue (made when missing; a file of the
  // same name there is replaced), in one step under the folder's lock. A
  // game that has the quiz open plays on; the next game does not list it.
  bool remove(const std::string& file_name, std::string* error);

  // The live records of the quiz's data table; -1 when it cannot be read.
  int32_t live_item_count(const std::string& file_name);

  // A quiz of the catalogue, back from its tables: live items in record
  // order, each with its live clue lines in record order.
  bool read_quiz(const std::string& file_name, Quiz* quiz, std::string* error);

 private:
  struct CatalogueFields;
  bool open_catalogue_fields(CatalogueFields* fields, std::string* error);
  bool write_quiz_tables(const Quiz& quiz, std::vector<std::string>* temps, std::string* error);
  bool copy_catalogue_aside(const std::string& from, std::vector<std::string>* temps, std::string* error);
  bool write_catalogue(const Quiz& quiz, const std::string& from, bool replacing, std::vector<std::string>* temps,
                       std::string* error);
  bool commit_quiz(const Quiz& quiz, std::string* error);
  bool commit_catalogue(std::string* error);
  bool write_catalogue_without(const std::vector<int32_t>& records, const std::string& from,
                               std::vector<std::string>* temps, std::string* error);
  bool commit_table(const std::string& table, const std::string& index, std::string* error);
  bool kit_failed(const std::string& what, std::string* error) const;
  bool lock_folder(xbase::FolderLock* lock, std::string* error);

  std::string dir_;
  std::string prefix_;
  xbase::FileSystem& fs_;
  ToolReporter reporter_;
  xbase::TableKit kit_;
};

// The file name in the form the files carry: upper case.
std::string upper_file_name(std::string_view file_name);

}  // namespace quizrules
