#include "assistant/ui/widgets/Palette.h"
