#include "assistant/ui/Palette.h"
