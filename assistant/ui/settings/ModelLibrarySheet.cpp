/*
 * A modal dialog that lists fetched model ids, filters them with a search field and asks its owner
 * to add a model or refresh the list. The owner pushes state through the set* methods. Each set*
 * method stores the value, and updateContents redraws the labels, body page and buttons from the
 * stored fields. An empty query shows every model at once. A non-empty query is filtered in
 * slices, the first slice at once and the rest on later event-loop turns, and the matches are
 * appended to the list model in list order.
 */
#include "assistant/ui/settings/ModelLibrarySheet.h"

#include "assistant/settings/ModelSearch.h"
#include "assistant/settings/ModelSelectionController.h"
#include "assistant/ui/settings/ModelLibraryListModel.h"
#include "assistant/ui/settings/ModelLibraryRowDelegate.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "assistant/ui/widgets/Symbol.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

ModelLibrarySheet::ModelLibrarySheet(QWidget* parent) : QDialog(parent) {
    // The widgets must exist before connectSignals uses their pointers, and updateContents then
    // sets the first visibility of each part.
    buildWidgets();
    connectSignals();
    updateContents();
}

void ModelLibrarySheet::buildWidgets() {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QString::fromUtf8("添加模型"));
    setFixedSize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QString::fromUtf8("添加模型"));
    title->setFont(headlineFont());
    closeButton_ = new QPushButton(QString::fromUtf8("关闭"));
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    // Without auto-default, Return typed in the search field presses neither Close nor Refresh.
    closeButton_->setAutoDefault(false);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(closeButton_);
    layout->addLayout(header);

    searchField_ = new QLineEdit;
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(QString::fromUtf8("搜索模型"));
    searchField_->setClearButtonEnabled(true);
    layout->addWidget(searchField_);

    errorLabel_ = messageText(QString(), captionFont(), redColour());
    errorLabel_->setObjectName(QStringLiteral("errorLabel"));
    errorLabel_->setSelectable(false);
    errorLabel_->hide();
    layout->addWidget(errorLabel_);

    overlongLabel_ = new QLabel;
    overlongLabel_->setObjectName(QStringLiteral("overlongLabel"));
    overlongLabel_->setFont(captionFont());
    overlongLabel_->setWordWrap(true);
    setTextColour(overlongLabel_, secondaryColour());
    overlongLabel_->hide();
    layout->addWidget(overlongLabel_);

    body_ = new QStackedWidget;
    auto* busyView = new QWidget;
    busyView->setObjectName(QStringLiteral("busyView"));
    auto* busyLayout = new QVBoxLayout(busyView);
    busyLayout->setSpacing(10);
    busyLayout->addStretch();
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    auto* busyText = new QLabel(QString::fromUtf8("正在获取模型列表..."));
    busyText->setFont(captionFont());
    setTextColour(busyText, secondaryColour());
    busyLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    busyLayout->addWidget(busyText, 0, Qt::AlignHCenter);
    busyLayout->addStretch();
    modelList_ = new QListView;
    modelList_->setObjectName(QStringLiteral("modelList"));
    // Parenting to the list view makes the view own the model and delegate.
    listModel_ = new ModelLibraryListModel(modelList_);
    rowDelegate_ = new ModelLibraryRowDelegate(modelList_);
    modelList_->setModel(listModel_);
    modelList_->setItemDelegate(rowDelegate_);
    // Every row has the delegate's height, so the view can measure one row instead of all of them.
    modelList_->setUniformItemSizes(true);
    modelList_->setSelectionMode(QAbstractItemView::NoSelection);
    modelList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    modelList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    modelList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Page 0 is the busy view and page 1 the list; updateContents picks between them by index.
    body_->addWidget(busyView);
    body_->addWidget(modelList_);
    layout->addWidget(body_, 1);

    auto* bottom = new QHBoxLayout;
    refreshButton_ = new QPushButton(QString::fromUtf8("刷新列表"));
    refreshButton_->setObjectName(QStringLiteral("refreshButton"));
    refreshButton_->setIcon(symbolIcon(Symbol::arrowClockwise, refreshButton_->palette().color(QPalette::ButtonText)));
    refreshButton_->setAutoDefault(false);
    countLabel_ = new QLabel;
    countLabel_->setObjectName(QStringLiteral("countLabel"));
    countLabel_->setFont(captionFont());
    setTextColour(countLabel_, secondaryColour());
    bottom->addWidget(refreshButton_);
    bottom->addStretch();
    bottom->addWidget(countLabel_);
    layout->addLayout(bottom);
}

void ModelLibrarySheet::connectSignals() {
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    // A new search starts at the top of its results.
    connect(searchField_, &QLineEdit::textChanged, this, [this] {
        search();
        modelList_->scrollToTop();
    });
    connect(rowDelegate_, &ModelLibraryRowDelegate::addClicked, this, &ModelLibrarySheet::addRequested);
    connect(refreshButton_, &QPushButton::clicked, this, &ModelLibrarySheet::refreshRequested);
    modelList_->installEventFilter(this);
}

bool ModelLibrarySheet::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the list are handled here; everything else takes the usual path.
    if (watched != modelList_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Other keys return false, so arrow keys still move the current row.
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
    // The key is the row's: it neither selects nor reaches the sheet's buttons.
    const QModelIndex focused = modelList_->currentIndex();
    // On a favourite's row the key is still consumed, but nothing is emitted.
    if (focused.isValid() && !focused.data(ModelLibraryListModel::FavoriteRole).toBool()) {
        emit addRequested(focused.data(ModelLibraryListModel::IdRole).toString());
    }
    return true;
}

void ModelLibrarySheet::setModels(const QStringList& models) {
    // An unchanged list triggers no reset, so the scroll position and search results stay as they
    // are.
    if (models_ == models) return;
    models_ = models;
    updateContents();
    // The current query runs again over the new list.
    search();
}

void ModelLibrarySheet::setFavoriteModels(const QStringList& favorites) {
    if (favorites_ == favorites) return;
    favorites_ = favorites;
    // This only repaints the marks; the rows themselves stay.
    listModel_->setFavorites(favorites_);
}

void ModelLibrarySheet::setLoading(bool loading) {
    isLoading_ = loading;
    updateContents();
}

void ModelLibrarySheet::setErrorMessage(const std::optional<QString>& message) {
    errorMessage_ = message;
    updateContents();
}

void ModelLibrarySheet::setOverlongModelCount(qsizetype count) {
    overlongModelCount_ = count;
    updateContents();
}

void ModelLibrarySheet::updateContents() {
    errorLabel_->setText(errorMessage_.value_or(QString()));
    errorLabel_->setVisible(errorMessage_.has_value());
    // Ids no real model has are not listed; the sheet says how many, or a list of them alone would
    // show as an empty list without a word.
    overlongLabel_->setText(QString::fromUtf8("已略去 %1 个超过 %2 个字符的模型 ID。")
                                .arg(overlongModelCount_)
                                .arg(assistant::ModelSelectionController::kMaxModelIdLength));
    overlongLabel_->setVisible(overlongModelCount_ > 0);
    // The busy page shows only while loading with nothing fetched yet; a refresh of an existing
    // list keeps the old rows on screen.
    body_->setCurrentIndex(isLoading_ && models_.isEmpty() ? 0 : 1);
    refreshButton_->setEnabled(!isLoading_);
    // All fetched models, whatever the search leaves.
    countLabel_->setText(QString::fromUtf8("%1 个模型").arg(models_.size()));
}

void ModelLibrarySheet::search() {
    // Trimming means " abc " searches the same as "abc"; a query of only spaces shows every model.
    query_ = searchField_->text().trimmed();
    if (query_.isEmpty()) {
        // The whole list is marked as searched, and the full list is shown in one reset.
        searchedUpTo_ = models_.size();
        listModel_->setIds(models_);
        return;
    }
    searchedUpTo_ = 0;
    // Old results are cleared first, then the first slice runs before returning so that early
    // matches appear at once.
    listModel_->setIds({});
    searchSlice();
}

void ModelLibrarySheet::searchSlice() {
    const qsizetype end = std::min(models_.size(), searchedUpTo_ + kSearchSlice);
    // Each call filters the next kSearchSlice ids from searchedUpTo_ and appends the matches, so
    // the results keep the list's order.
    listModel_->appendIds(assistant::filteredModels(models_.mid(searchedUpTo_, end - searchedUpTo_), query_));
    searchedUpTo_ = end;
    // At most one turn is queued. A new search started while one is pending resets searchedUpTo_
    // and query_, and the pending turn continues from that new state.
    if (!isSearching() || sliceQueued_) return;
    // The rest on later turns: keystrokes and paints come in between.
    sliceQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the next slice runs, so that slice can queue the one after
        // it.
        sliceQueued_ = false;
        if (isSearching()) searchSlice();
    });
}

}  // namespace ui
