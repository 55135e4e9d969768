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

// Why an add that named the version it was made from was refused.
enum class AddConflict {
  kNone,
  kChanged,  // the quiz is not at the version named any more
  kInUse,    // a new quiz, but its file name is a quiz's already
  kRemoved,  // the quiz named is not in the catalogue any more
};

struct AddResult {
  bool replaced = false;
  int32_t high_score = 0;  // kept from the quiz replaced
  AddConflict conflict = AddConflict::kNone;
  std::string current_version;  // the version in the folder when refused ("" when none)
  std::string trashed;          // the name in removed/ of the version replaced
};

// A quiz in the trash: a folder removed/NAME-YYYYMMDD-HHMMSS (the time in
// UTC, "-2", "-3" ... after it when one second saw more) holding the quiz's
// files and a catalogue GW.DBF of its one record (title, file name, place,
// high score), so the folder is a data directory of its own.
struct TrashEntry {
  std::string name;  // the folder's name under removed/
  CatalogueEntry record;
  std::string when;  // "YYYY-MM-DD HH:MM:SS UTC", from the name
  int32_t items = -1;
};

// True for a name that a trash entry can have (never a path).
bool is_trash_name(std::string_view name);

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
  // name is replaced (its high score kept, NEXT_ITEM back to 0) and the
  // version replaced is copied into the trash first. Nothing changes unless
  // every new file could be written.
  //
  // `expected_version`, when given, is the version the quiz was made from:
  // "" for a new quiz. The add is refused (result->conflict says why,
  // nothing written) unless the folder holds the quiz at that version, or
  // no quiz of that file name for "".
  bool add(const Quiz& quiz, AddResult* result, std::string* error, const std::string* expected_version = nullptr);

  // Takes the quiz out of the catalogue and moves its files, with its
  // catalogue record, into a new entry of the trash (removed/ beside the
  // catalogue, made when missing), under the folder's lock. A game that
  // has the quiz open plays on; the next game does not list it. `trashed`
  // receives the entry's name.
  bool remove(const std::string& file_name, std::string* error, std::string* trashed = nullptr);

  // The trash, newest first. An empty list when there is none.
  bool list_trash(std::vector<TrashEntry>* entries, std::string* error);

  // Puts the quiz of a trash entry back into the catalogue with its title,
  // place and high score. A quiz of the same file name in the catalogue goes
  // into the trash first (`trashed` names its entry, empty when none).
  bool restore(const std::string& name, CatalogueEntry* restored, std::string* trashed, std::string* error);

  // The live records of the quiz's data table; -1 when it cannot be read.
  int32_t live_item_count(const std::string& file_name);

  // A quiz of the catalogue, back from its tables: live items in record
  // order, each with its live clue lines in record order.
  bool read_quiz(const std::string& file_name, Quiz* quiz, std::string* error);

 private:
  struct CatalogueFields {
    xbase::FieldHandle title = 0, file_name = 0, next_item = 0, high_score = 0;
  };
  // Marks the folder's lock as held by this directory while it lives.
  class HeldLock {
   public:
    explicit HeldLock(DataDirectory* dir) : dir_(dir), was_(dir->lock_held_) { dir_->lock_held_ = true; }
    ~HeldLock() { dir_->lock_held_ = was_; }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

   private:
    DataDirectory* dir_;
    bool was_;
  };
  bool lock_for_reading(xbase::FolderLock* lock, std::string* error);
  bool open_catalogue_fields(CatalogueFields* fields, std::string* error);
  bool write_quiz_tables(const Quiz& quiz, std::vector<std::string>* temps, std::string* error);
  bool copy_catalogue_aside(const std::string& from, std::vector<std::string>* temps, std::string* error);
  bool write_catalogue(const CatalogueEntry& record, const std::string& from, bool replacing,
                       std::vector<std::string>* temps, std::string* error);
  bool commit_quiz(const Quiz& quiz, std::string* error);
  bool commit_catalogue(std::string* error);
  bool write_catalogue_without(const std::vector<int32_t>& records, const std::string& from,
                               std::vector<std::string>* temps, std::string* error);
  bool commit_table(const std::string& table, const std::string& index, std::string* error);
  bool kit_failed(const std::string& what, std::string* error) const;
  bool lock_folder(xbase::FolderLock* lock, std::string* error);
  bool find_entry(const std::string& file_name, CatalogueEntry* entry, bool* found, std::string* error);
  bool unlist(const std::vector<int32_t>& records, std::string* error);
  bool make_trash_entry(const CatalogueEntry& record, std::string* name, std::string* error);
  bool put_in_trash(const CatalogueEntry& record, bool move, std::string* name, std::string* error);
  void discard_trash_entry(const std::string& name);

  std::string dir_;
  std::string prefix_;
  xbase::FileSystem& fs_;
  ToolReporter reporter_;
  xbase::TableKit kit_;
  // The folder's lock is held, by this directory or by the one it is read
  // for: reads take no lock of their own.
  bool lock_held_ = false;
};

// The file name in the form the files carry: upper case.
std::string upper_file_name(std::string_view file_name);

}  // namespace quizrules
