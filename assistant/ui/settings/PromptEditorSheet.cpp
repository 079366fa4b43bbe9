/*
 * Builds the prompt editor's widgets from its own copy of the prompt and keeps that copy in step
 * with the three fields. Each edit writes straight into prompt_. Edits to the title or the prompt
 * text also refresh the header and whether "保存" is enabled. Saving emits the copy and then
 * accepts; every other way out rejects, and the rejection is forwarded as cancelRequested. The
 * constructor has to build, then connect, then update, because the later two steps use the widget
 * pointers that build sets.
 */
#include "assistant/ui/settings/PromptEditorSheet.h"

#include "assistant/ui/widgets/TextStyles.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

PromptEditorSheet::PromptEditorSheet(const assistant::CustomPrompt& prompt, QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
    // Window-modal: only the parent window is blocked while the sheet is up, not the rest of the
    // application.
    setWindowModality(Qt::WindowModal);
    setFixedSize(kWidth, kHeight);
    build();
    connectSignals();
    // Sets the header and the save state for the starting copy. A prompt with an empty title shows
    // "新建提示词" and a disabled "保存".
    updateContents();
}

void PromptEditorSheet::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    header_ = new QLabel;
    header_->setObjectName(QStringLiteral("headerLabel"));
    header_->setFont(headlineFont());
    layout->addWidget(header_);

    auto* section = new QGroupBox(QString::fromUtf8("基本信息"));
    auto* form = new QFormLayout(section);

    auto* iconRow = new QHBoxLayout;
    // The fields are filled from the copy before connectSignals runs, so this starting text fires
    // none of the handlers that write back into prompt_.
    iconField_ = new QLineEdit(prompt_.icon);
    iconField_->setObjectName(QStringLiteral("iconField"));
    iconField_->setFrame(false);
    iconField_->setFont(withColourEmoji(titleFont()));
    iconField_->setFixedSize(40, 32);
    iconField_->setAlignment(Qt::AlignCenter);
    iconRow->addWidget(new QLabel(QString::fromUtf8("图标")));
    iconRow->addStretch();
    iconRow->addWidget(iconField_);
    form->addRow(iconRow);

    titleField_ = new QLineEdit(prompt_.title);
    titleField_->setObjectName(QStringLiteral("titleField"));
    form->addRow(QString::fromUtf8("名称"), titleField_);

    auto* promptBox = new QVBoxLayout;
    auto* promptNote = new QLabel(QString::fromUtf8("提示词内容（使用 {{text}} 表示选中的文本）"));
    // Plain text, so the note is never read as rich text and the braces of {{text}} are shown as
    // typed.
    promptNote->setTextFormat(Qt::PlainText);
    promptNote->setFont(captionFont());
    setTextColour(promptNote, secondaryColour());
    promptField_ = new QPlainTextEdit(prompt_.systemPrompt);
    promptField_->setObjectName(QStringLiteral("promptField"));
    promptField_->setFont(bodyFont());
    promptField_->setFixedHeight(100);
    // Tab moves the focus instead of inserting a tab character, so the keyboard can leave the
    // prompt field for the buttons.
    promptField_->setTabChangesFocus(true);
    QColor border = secondaryColour();
    // Scales the colour's own alpha: an opaque secondary colour gives a border at alpha 0.2.
    // HexArgb keeps that alpha in the style-sheet colour as #AARRGGBB.
    border.setAlphaF(border.alphaF() * 0.2f);
    promptField_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; }").arg(border.name(QColor::HexArgb)));
    promptBox->addWidget(promptNote, 0, Qt::AlignLeading);
    promptBox->addWidget(promptField_);
    form->addRow(promptBox);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(section);
    contentLayout->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the bar always reserved, the form's width stays the same when its content grows past
    // the visible height.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    cancelButton_ = new QPushButton(QString::fromUtf8("取消"));
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    saveButton_ = new QPushButton(QString::fromUtf8("保存"));
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    // Return presses "保存" wherever the focus is, unless a multi-line field takes it as a line break.
    cancelButton_->setAutoDefault(false);
    saveButton_->setAutoDefault(false);
    saveButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    layout->addLayout(buttons);
}

void PromptEditorSheet::connectSignals() {
    // No updateContents here, because neither the header nor canSave depends on the icon.
    connect(iconField_, &QLineEdit::textChanged, this, [this](const QString& text) { prompt_.icon = text; });
    connect(titleField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        prompt_.title = text;
        updateContents();
    });
    // QPlainTextEdit::textChanged carries no text, so the whole text is read back from the field
    // on every change.
    connect(promptField_, &QPlainTextEdit::textChanged, this, [this] {
        prompt_.systemPrompt = promptField_->toPlainText();
        updateContents();
    });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        // Checked again at the click, so a copy with an empty title or empty prompt text is never
        // emitted.
        if (!canSave()) return;
        emit saveRequested(prompt_);
        // accept() comes after the emit, so the receiver has the copy before the sheet finishes.
        // accept() does not emit rejected, so a save never also reports cancelRequested.
        accept();
    });
    // Escape, "取消" and the window's own close all end here.
    connect(this, &QDialog::rejected, this, &PromptEditorSheet::cancelRequested);
}

bool PromptEditorSheet::canSave() const { return !prompt_.title.isEmpty() && !prompt_.systemPrompt.isEmpty(); }

void PromptEditorSheet::updateContents() {
    // Only the title decides the header. Clearing the title of an existing prompt therefore
    // switches it to "新建提示词", and typing one letter switches it back.
    header_->setText(prompt_.title.isEmpty() ? QString::fromUtf8("新建提示词") : QString::fromUtf8("编辑提示词"));
    saveButton_->setEnabled(canSave());
}

}  // namespace ui
