// Splits a byte stream into lines as it arrives. LF, CR LF and a lone CR each end a line; the
// terminators are dropped. Blank lines are kept (as empty lines).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace assistant {

class LineSplitter {
public:
    /// The lines that `bytes` completes, in order.
    QList<QByteArray> feed(QByteArrayView bytes);
    /// At the end of the stream: the last line when it had no terminator.
    std::optional<QByteArray> finish();

private:
    QByteArray pending_;
    bool afterCarriageReturn_ = false;  // an LF right after a CR belongs to it
};

/// The lines of `bytes` joined without separator.
QByteArray joinLines(QByteArrayView bytes);

}  // namespace assistant
