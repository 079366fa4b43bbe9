// GoogleTest main for the tests on the X display: a Qt GUI application (a widget application when
// built with ZARVO_X11_TEST_WIDGETS) on the xcb platform against $DISPLAY. Without a DISPLAY there
// is only a core application, and the tests skip themselves.
#include <QCoreApplication>
#include <QGuiApplication>
#ifdef ZARVO_X11_TEST_WIDGETS
#include <QApplication>
#endif

#include <gtest/gtest.h>

#include <memory>

// Last: Xlib's macros (None, Bool, …) clash with names in the headers above.
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    // The tests run other X clients on threads of their own.
    XInitThreads();
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    std::unique_ptr<QCoreApplication> application;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
#ifdef ZARVO_X11_TEST_WIDGETS
        application = std::make_unique<QApplication>(argc, argv);
#else
        application = std::make_unique<QGuiApplication>(argc, argv);
#endif
    }
    return RUN_ALL_TESTS();
}
