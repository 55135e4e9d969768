// A deal that draws the board itself: quiz data lies below play.
#include "play/board.h"
#include "quizdata/item_selection.h"
#include "quizdata/quiz_state.h"
