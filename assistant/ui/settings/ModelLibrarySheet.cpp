#include "assistant/ui/settings/ModelLibrarySheet.h"

#include "assistant/settings/ModelDisplayName.h"
#include "assistant/settings/ModelSearch.h"
#include "assistant/ui/widgets/ElidedLabel.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ui {

ModelLibrarySheet::ModelLibrarySheet(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QString::fromUtf8("添加模型"));
    setFixedSize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QString::fromUtf8("添加模型"));
    title->setFont(headlineFont());
    closeButton_ = new QPushButton(QString::fromUtf8("关闭"));
    closeButton_->setAutoDefault(false);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(closeButton_);
    layout->addLayout(header);

    searchField_ = new QLineEdit;
    searchField_->setPlaceholderText(QString::fromUtf8("搜索模型"));
    searchField_->setClearButtonEnabled(true);
    connect(searchField_, &QLineEdit::textChanged, this, [this] { rebuildList(); });
    layout->addWidget(searchField_);

    errorLabel_ = new QLabel;
    errorLabel_->setFont(captionFont());
    errorLabel_->setWordWrap(true);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setTextColour(errorLabel_, redColour());
    errorLabel_->hide();
    layout->addWidget(errorLabel_);

    body_ = new QStackedWidget;
    auto* busyView = new QWidget;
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
    modelList_ = new QListWidget;
    modelList_->setSelectionMode(QAbstractItemView::NoSelection);
    modelList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->addWidget(busyView);
    body_->addWidget(modelList_);
    layout->addWidget(body_, 1);

    auto* bottom = new QHBoxLayout;
    refreshButton_ = new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh")), QString::fromUtf8("刷新列表"));
    refreshButton_->setAutoDefault(false);
    connect(refreshButton_, &QPushButton::clicked, this, &ModelLibrarySheet::refreshRequested);
    countLabel_ = new QLabel;
    countLabel_->setFont(captionFont());
    setTextColour(countLabel_, secondaryColour());
    bottom->addWidget(refreshButton_);
    bottom->addStretch();
    bottom->addWidget(countLabel_);
    layout->addLayout(bottom);

    updateContents();
    rebuildList();
}

void ModelLibrarySheet::setModels(const QStringList& models) {
    if (models_ == models) return;
    models_ = models;
    updateContents();
    rebuildList();
}

void ModelLibrarySheet::setFavoriteModels(const QStringList& favorites) {
    if (favorites_ == favorites) return;
    favorites_ = favorites;
    rebuildList();
}

void ModelLibrarySheet::setLoading(bool loading) {
    isLoading_ = loading;
    updateContents();
}

void ModelLibrarySheet::setErrorMessage(const std::optional<QString>& message) {
    errorMessage_ = message;
    updateContents();
}

bool ModelLibrarySheet::isShowingBusyView() const { return body_->currentIndex() == 0; }

void ModelLibrarySheet::updateContents() {
    errorLabel_->setText(errorMessage_.value_or(QString()));
    errorLabel_->setVisible(errorMessage_.has_value());
    body_->setCurrentIndex(isLoading_ && models_.isEmpty() ? 0 : 1);
    refreshButton_->setEnabled(!isLoading_);
    // All fetched models, whatever the search leaves.
    countLabel_->setText(QString::fromUtf8("%1 个模型").arg(models_.size()));
}

void ModelLibrarySheet::rebuildList() {
    filteredModels_ = assistant::filteredModels(models_, searchField_->text());
    modelList_->clear();
    for (const QString& model : filteredModels_) {
        auto* item = new QListWidgetItem(modelList_);
        item->setData(Qt::UserRole, model);
        QWidget* row = makeRow(model);
        item->setSizeHint(row->sizeHint());
        modelList_->setItemWidget(item, row);
    }
}

QWidget* ModelLibrarySheet::makeRow(const QString& modelId) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(10);
    layout->setContentsMargins(6, 2 + 2, 6, 2 + 2);
    layout->addWidget(new ElidedLabel(assistant::modelDisplayName(modelId)));
    layout->addStretch();
    if (favorites_.contains(modelId)) {
        auto* mark = new QLabel(QString::fromUtf8("✓"));
        auto* added = new QLabel(QString::fromUtf8("已添加"));
        added->setObjectName(QStringLiteral("addedLabel"));
        for (QLabel* label : {mark, added}) {
            label->setFont(captionFont());
            setTextColour(label, secondaryColour());
        }
        auto* label = new QHBoxLayout;
        label->setSpacing(3);
        label->addWidget(mark);
        label->addWidget(added);
        layout->addLayout(label);
    } else {
        auto* add = new QPushButton(QString::fromUtf8("添加"));
        add->setObjectName(QStringLiteral("addButton"));
        add->setAutoDefault(false);
        add->setFont(captionFont());
        connect(add, &QPushButton::clicked, this, [this, modelId] { emit addRequested(modelId); });
        layout->addWidget(add);
    }
    return row;
}

}  // namespace ui
