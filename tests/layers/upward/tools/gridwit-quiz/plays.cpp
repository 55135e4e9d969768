// A tool that runs the game's turns: the tools lie beside the game, not above it.
#include "xbase/table_kit.h"
#include "play/turn_loop.h"
