// What a test run of the program shows to the test driving it: on each connection to a local socket
// it answers with the visible windows and the texts their widgets show, as one JSON object, and
// closes the connection. Linked only into the test build of the program.
//
//   {"windows": [{"class": "ui::KeyablePanel", "windowId": 12345, "geometry": [x, y, w, h],
//                 "texts": ["解释", "..."]}, ...],
//    "focus": {"class": "QLineEdit", "id": 94830, "password": true}}
//
// Geometry is in Qt's global coordinates; "focus" is the widget with the keyboard focus (its id tells
// widgets apart while they live), or null.
// Texts of password fields are never included.
#pragma once

#include <QObject>
#include <QString>

#include <string>

class QLocalServer;
class QWidget;

namespace app {

class TestProbe : public QObject {
    Q_OBJECT

public:
    /// Listens on the local socket `name`; isListening() tells whether that worked.
    explicit TestProbe(const QString& name, QObject* parent = nullptr);
    ~TestProbe() override;

    bool isListening() const;

    /// The answer described above, for the windows now visible.
    static std::string describeVisibleWindows();
    /// The texts that `window` and its visible widgets show, in widget-tree order.
    static QStringList visibleTexts(QWidget* window);

private:
    void answer();

    QLocalServer* server_;
};

}  // namespace app
