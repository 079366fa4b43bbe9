// A Markdown text drawn as blocks: the parsed document's top-level blocks one below the other, then
// the footnote definition lines of the text.
#pragma once

#include <QString>
#include <QWidget>

namespace ui {

class MarkdownBlockView : public QWidget {
    Q_OBJECT

public:
    /// Parses `source` and builds its blocks, on the calling (main) thread.
    explicit MarkdownBlockView(const QString& source, QWidget* parent = nullptr);

    const QString& source() const { return source_; }

private:
    QString source_;
};

}  // namespace ui
