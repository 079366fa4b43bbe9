/*
 * Checks that ui::rgba keeps its red channel and turns opacity 0.5 into alpha within 0.01.
 */
#include "assistant/ui/widgets/Palette.h"

#include <gtest/gtest.h>

TEST(Palette, OpacityIsKept) {
    const QColor colour = ui::rgba(255, 128, 0, 0.5);
    EXPECT_EQ(colour.red(), 255);
    EXPECT_NEAR(colour.alphaF(), 0.5, 0.01);
}
