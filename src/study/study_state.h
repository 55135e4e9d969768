// The study subsystem's state: the study table of missed blocks.
#pragma once

#include "xbase/table_kit.h"

namespace study {

struct StudyTable {
  xbase::TableHandle study_table = 0;
  xbase::FieldHandle player_field = 0;
  xbase::FieldHandle record_field = 0;
};

}  // namespace study
