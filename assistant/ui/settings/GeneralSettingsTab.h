// The general tab of the settings window: the API key and base URL (every keystroke stored), the
// current and favourite models, and the hot key. Above them, in red, what went wrong while keeping
// the settings: each problem the settings have not shown in a window before, for as long as it
// lasts.
#pragma once

#include <QWidget>

class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace assistant {
class ModelSelectionController;
class SettingsManager;
}  // namespace assistant

namespace ui {

class ElidedLabel;
class ReorderableListWidget;
class SelectableTextView;

class GeneralSettingsTab : public QWidget {
    Q_OBJECT

public:
    /// What the key cap of the hot-key row shows: the global hot key of this platform.
    static constexpr char kHotkeyKeyCapText[] = "Super+E";
    static constexpr int kFavoriteRowHeight = 28;
    static constexpr int kFavoriteListMaxHeight = 180;

    GeneralSettingsTab(assistant::SettingsManager& settings, assistant::ModelSelectionController& models,
                       QWidget* parent = nullptr);

    /// Puts `section` in the section "API 配置" below the two fields, taking ownership. The section
    /// shows and hides itself as the base URL asks. A later call replaces (and deletes) the earlier
    /// section; nullptr only removes it.
    void setAccountSection(QWidget* section);

    /// The height of the favourites list for `count` favourites: 28 per row and 8 more, at most 180.
    static int favoriteListHeight(int count);

signals:
    /// "添加模型" was pressed.
    void addModelRequested();

private:
    QGroupBox* makeApiSection();
    QGroupBox* makeModelSection();
    QGroupBox* makeHotkeySection();
    QWidget* makeFavoriteRow(const QString& modelId);

    void updateFields();
    void updateCurrentModel();
    void rebuildFavorites();
    void updateFetchState();
    void updateProblems();

    assistant::SettingsManager& settings_;
    assistant::ModelSelectionController& models_;

    QFormLayout* apiForm_ = nullptr;
    QLineEdit* apiKeyField_ = nullptr;
    QLineEdit* baseURLField_ = nullptr;
    QWidget* accountSection_ = nullptr;
    ElidedLabel* currentModelLabel_ = nullptr;
    ReorderableListWidget* favoriteList_ = nullptr;
    QLabel* noFavoritesLabel_ = nullptr;
    SelectableTextView* fetchErrorLabel_ = nullptr;
    QPushButton* addModelButton_ = nullptr;
    QProgressBar* busyIndicator_ = nullptr;
    QLabel* hotkeyKeyCap_ = nullptr;
    SelectableTextView* problemsLabel_ = nullptr;
    QStringList problems_;
};

}  // namespace ui
