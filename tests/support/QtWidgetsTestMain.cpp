#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests run on Qt's offscreen platform unless a platform is chosen from outside.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
