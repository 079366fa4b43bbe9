// The parts of a window as tests reach them: by the object names the views give them.
#pragma once

#include <QObject>
#include <QString>

namespace testsupport {

/// The part of `root` named `name` (at any depth), or nullptr.
template <typename T>
T* part(const QObject& root, const char* name) {
    return root.findChild<T*>(QString::fromLatin1(name));
}

}  // namespace testsupport
