// Records the warnings Qt (or anything else) logs while it lives.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

class QtWarningRecorder {
public:
    QtWarningRecorder() {
        active = this;
        // The handler is a captureless lambda, so it reaches the recorder only through the static
        // `active`; it keeps every message type except debug and info.
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg) active->messages.append(message);
        });
    }
    ~QtWarningRecorder() {
        // Restores the handler that was installed when this recorder was made.
        qInstallMessageHandler(previous_);
        active = nullptr;
    }
    QtWarningRecorder(const QtWarningRecorder&) = delete;
    QtWarningRecorder& operator=(const QtWarningRecorder&) = delete;

    QStringList messages;

private:
    static inline QtWarningRecorder* active = nullptr;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace testsupport
