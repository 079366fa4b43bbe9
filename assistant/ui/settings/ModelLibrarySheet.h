// The sheet in which the user browses the endpoint's models and adds them to the favourites.
//
// It keeps no model data: the window sets the list, the favourites, the busy flag and the error
// whenever they change, and handles refreshing and adding. Its own state is the search text, empty
// in every new sheet.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace ui {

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

    /// The ids the list shows: the models the search text finds.
    const QStringList& filteredModels() const { return filteredModels_; }
    /// The busy view is shown instead of the list (loading with nothing fetched yet).
    bool isShowingBusyView() const;

    QLineEdit* searchField() const { return searchField_; }
    QListWidget* modelList() const { return modelList_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QPushButton* refreshButton() const { return refreshButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QLabel* countLabel() const { return countLabel_; }

signals:
    void refreshRequested();
    void addRequested(const QString& modelId);

private:
    void updateContents();
    void rebuildList();
    QWidget* makeRow(const QString& modelId);

    QStringList models_;
    QStringList favorites_;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    QStringList filteredModels_;

    QLineEdit* searchField_;
    QLabel* errorLabel_;
    QStackedWidget* body_;
    QListWidget* modelList_;
    QPushButton* refreshButton_;
    QPushButton* closeButton_;
    QLabel* countLabel_;
};

}  // namespace ui
