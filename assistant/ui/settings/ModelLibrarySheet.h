// The sheet in which the user browses the endpoint's models and adds them to the favourites.
//
// It keeps no model data: the window sets the list, the favourites, the busy flag and the error
// whenever they change, and handles refreshing and adding. Its own state is the search text, empty
// in every new sheet. The list draws only the rows on screen, a change of the favourites only
// repaints them, and a long list is searched a slice per turn of the event loop, so that neither a
// keystroke nor a million ids holds the window. Enter or Space on the focused row adds its model
// when it is not yet added, as a click on the row's "添加" does.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace ui {

class ModelLibraryListModel;
class ModelLibraryRowDelegate;
class SelectableTextView;

class ModelLibrarySheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 520;

    explicit ModelLibrarySheet(QWidget* parent = nullptr);

    void setModels(const QStringList& models);
    void setFavoriteModels(const QStringList& favorites);
    void setLoading(bool loading);
    void setErrorMessage(const std::optional<QString>& message);
    /// How many ids of the list were left out for their length; the sheet says so when any were.
    void setOverlongModelCount(qsizetype count);

    /// Ids searched in one turn of the event loop.
    static constexpr qsizetype kSearchSlice = 20'000;

signals:
    void refreshRequested();
    void addRequested(const QString& modelId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void connectSignals();
    void updateContents();
    /// A long list is still being searched.
    bool isSearching() const { return searchedUpTo_ < models_.size(); }
    /// Starts the search over.
    void search();
    /// Searches the next slice of the list.
    void searchSlice();

    QStringList models_;
    QStringList favorites_;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    qsizetype overlongModelCount_ = 0;
    /// The trimmed search text of the search under way, and how far it got.
    QString query_;
    qsizetype searchedUpTo_ = 0;
    bool sliceQueued_ = false;

    QLineEdit* searchField_;
    SelectableTextView* errorLabel_;
    QLabel* overlongLabel_;
    QStackedWidget* body_;
    QListView* modelList_;
    ModelLibraryListModel* listModel_;
    ModelLibraryRowDelegate* rowDelegate_;
    QPushButton* refreshButton_;
    QPushButton* closeButton_;
    QLabel* countLabel_;
};

}  // namespace ui
