// Splits a byte stream into lines as it arrives. LF, CR LF and a lone CR each end a line; the
// terminators are dropped. Blank lines are kept (as empty lines). A UTF-8 byte order mark at the very
// start of the stream is dropped, so it never hides the start of the first line. A line may be given
// a longest length: the splitter then stops at the first line that runs past it, and keeps no more
// of it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace assistant {

class LineSplitter {
public:
    static constexpr qsizetype kUnlimited = -1;

    explicit LineSplitter(qsizetype maxLineBytes = kUnlimited) : maxLineBytes_(maxLineBytes) {}

    /// The lines that `bytes` completes, in order: those before the first line that is too long,
    /// once there is one; nothing after that.
    QList<QByteArray> feed(QByteArrayView bytes);
    /// At the end of the stream: the last line when it had no terminator.
    std::optional<QByteArray> finish();

    /// A line longer than the longest length has begun; the stream can no longer be read.
    bool isOverflowing() const { return overflowing_; }

private:
    QList<QByteArray> split(QByteArrayView bytes);
    QList<QByteArray> overflow(QList<QByteArray> completed);
    bool fits(qsizetype lineBytes) const { return maxLineBytes_ == kUnlimited || lineBytes <= maxLineBytes_; }

    qsizetype maxLineBytes_;
    bool overflowing_ = false;
    QByteArray pending_;
    bool afterCarriageReturn_ = false;  // an LF right after a CR belongs to it
    /// Until the stream's first three bytes have come: those that came, which may be a byte order mark.
    std::optional<QByteArray> streamStart_ = QByteArray();
};

/// The lines of `bytes` joined, with `separator` between them.
QByteArray joinLines(QByteArrayView bytes, QByteArrayView separator = {});

}  // namespace assistant
