// The layout of a quiz folder, named once for everything that writes,
// checks or reads it: the catalogue GW.DBF with GW.NTX on UPPER(TITLE), and
// for each quiz with file name F the tables F1.DBF (F3.NTX on SEQUENCE) and
// F4.DBF (F5.NTX on ID) and the optional introduction F.TXT. The widths are
// those the quiz tool makes; the game reads tables of other widths too.
#pragma once

#include <vector>

#include "quizrules/quiz_limits.h"
#include "xbase/table_types.h"

namespace quizrules {

// Files and folders.
inline constexpr const char* kCatalogueTable = "GW.DBF";
inline constexpr const char* kCatalogueIndex = "GW.NTX";
inline constexpr const char* kRemovedFolder = "removed";
// What follows a quiz's file name F in the names of its files.
inline constexpr const char* kDataTableSuffix = "1.DBF";
inline constexpr const char* kSequenceIndexSuffix = "3.NTX";
inline constexpr const char* kClueTableSuffix = "4.DBF";
inline constexpr const char* kIdIndexSuffix = "5.NTX";
inline constexpr const char* kIntroSuffix = ".TXT";

// The catalogue's fields.
inline constexpr const char* kTitleField = "TITLE";
inline constexpr const char* kFileNameField = "FILENAME";
inline constexpr const char* kNextItemField = "NEXT_ITEM";
inline constexpr const char* kHighScoreField = "HIGHSCORE";
// A quiz's items (F1.DBF) and clue lines (F4.DBF).
inline constexpr const char* kIdField = "ID";
inline constexpr const char* kName1Field = "NAME1";
inline constexpr const char* kName2Field = "NAME2";
inline constexpr const char* kSequenceField = "SEQUENCE";
inline constexpr const char* kClueField = "CLUE";

// The index keys.
inline constexpr const char* kCatalogueKey = "UPPER(TITLE)";
inline constexpr const char* kSequenceKey = "SEQUENCE";
inline constexpr const char* kIdKey = "ID";

// The tables as the quiz tool makes them.
inline const std::vector<xbase::FieldSpec> kCatalogueFields = {{kTitleField, 'C', kMaxTitle, 0},
                                                                  {kFileNameField, 'C', kMaxFileName, 0},
                                                                  {kNextItemField, 'N', 5, 0},
                                                                  {kHighScoreField, 'N', 5, 0}};
inline const std::vector<xbase::FieldSpec> kDataFields = {{kIdField, 'N', 5, 0},
                                                             {kName1Field, 'C', kMaxName, 0},
                                                             {kName2Field, 'C', kMaxName, 0},
                                                             {kSequenceField, 'N', 3, 0}};
inline const std::vector<xbase::FieldSpec> kClueFields = {{kIdField, 'N', 5, 0}, {kClueField, 'C', kMaxClue, 0}};

}  // namespace quizrules
