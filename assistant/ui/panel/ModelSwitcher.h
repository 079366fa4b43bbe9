// The current model in the prompt list's header: a chip with the model's short name and, when
// favourite models are set, a menu of them that switches the current model.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QMenu;

namespace assistant {
class SettingsManager;
}

namespace ui {

/// A model id's short name on a faint rounded chip, at most 140 wide, the text centred.
class ModelChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kMaximumWidth = 140;

    explicit ModelChip(QWidget* parent = nullptr);

    /// Shows the short form of the id.
    void setModelId(const QString& modelId);
    /// The text as drawn: whole when it fits the chip, else cut with "…".
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ModelSwitcher : public QWidget {
    Q_OBJECT

public:
    explicit ModelSwitcher(assistant::SettingsManager& settings, QWidget* parent = nullptr);

    /// Whether clicking the chip opens the menu: only when a favourite is not empty.
    bool hasMenu() const;
    /// The menu of the favourites as the settings hold them now, rebuilt on each call: one item per
    /// non-empty favourite in order, titled with its short name, the current model checked.
    /// Choosing an item makes it the current model. Drawn in the panel's dark look.
    QMenu* menu();

private:
    void refresh();

    assistant::SettingsManager& settings_;
    ModelChip* chip_;
    QPointer<QMenu> menu_;
};

}  // namespace ui
