/*
 * Builds the account section's widgets from a state snapshot. Without an API key it shows only a
 * warning row. With a key it shows a connection row chosen by the connection kind, then balance
 * lines when a balance is known, then a balance error only while connected. Each setContent call
 * deletes the previous content widget and builds a new one, so every redraw is a full rebuild and
 * only content_ lasts between calls. The helpers return parentless widgets that the layouts adopt.
 */
#include "assistant/ui/account/OpenRouterAccountSection.h"

#include "assistant/account/BalanceRelativeTimeFormatter.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "assistant/ui/widgets/Symbol.h"
#include "assistant/ui/widgets/TextStyles.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <charconv>

namespace ui {

namespace {

using assistant::OpenRouterAccountState;
using assistant::OpenRouterConnectionState;

constexpr int kSymbolSize = 14;

QFont monospacedDigitsFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Fixed-pitch family at the body's point size, so the amount matches the body text in size
    // while its digits keep one width.
    font.setPointSizeF(bodyFont().pointSizeF());
    return font;
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour) {
    auto* label = new QLabel(text);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

// A symbol and a text side by side, both in `colour`; `name` is the symbol's name.
QWidget* symbolLabel(Symbol symbol, const QString& name, const QString& text, const QFont& font, const QColor& colour) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel;
    // The symbol's name is kept as a dynamic property on the icon label; the pixmap itself does
    // not carry it.
    icon->setProperty("symbol", name);
    // The pixmap is drawn once, at the device pixel ratio the new row reports while it is being
    // built, before it is placed in the window.
    icon->setPixmap(symbolPixmap(symbol, colour, kSymbolSize, row->devicePixelRatioF()));
    layout->addWidget(icon);
    layout->addWidget(textLabel(text, font, colour));
    layout->addStretch();
    return row;
}

QWidget* connectionRow(const OpenRouterConnectionState& connection, bool apiKeyIsEmpty) {
    const QFont body = bodyFont();
    const QColor secondary = secondaryColour();
    switch (connection.kind()) {
        case OpenRouterConnectionState::Kind::idle:
            return symbolLabel(Symbol::circle, QStringLiteral("circle"), QString::fromUtf8("等待连接"), body,
                               secondary);
        case OpenRouterConnectionState::Kind::loading: {
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(6);
            auto* progress = new QProgressBar;
            progress->setRange(0, 0);  // indeterminate
            progress->setTextVisible(false);
            progress->setFixedSize(32, 10);
            layout->addWidget(progress, 0, Qt::AlignVCenter);
            layout->addWidget(textLabel(QString::fromUtf8("正在连接 OpenRouter…"), body, secondary), 0,
                              Qt::AlignVCenter);
            layout->addStretch();
            return row;
        }
        case OpenRouterConnectionState::Kind::connected:
            return symbolLabel(Symbol::checkmarkCircleFill, QStringLiteral("checkmark.circle.fill"),
                               QString::fromUtf8("OpenRouter 已连接"), body, greenColour());
        case OpenRouterConnectionState::Kind::disconnected: {
            auto* column = new QWidget;
            auto* layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(3);
            layout->addWidget(symbolLabel(Symbol::xmarkCircleFill, QStringLiteral("xmark.circle.fill"),
                                          QString::fromUtf8("OpenRouter 连接失败"), body, redColour()));
            // In this file the only call passes false here, so the failure message always follows
            // the failure row.
            if (!apiKeyIsEmpty) layout->addWidget(messageText(connection.message(), captionFont(), secondary));
            return column;
        }
    }
    // Reached only for a kind outside the switch; an empty widget lets the caller add something in
    // every case.
    return new QWidget;
}

QWidget* balanceLines(const assistant::BalanceSnapshot& balance, bool isStale, assistant::Timestamp now) {
    const QColor secondary = secondaryColour();
    const QFont caption = captionFont();
    auto* lines = new QWidget;
    auto* layout = new QVBoxLayout(lines);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(8);
    auto* title = new QLabel(QString::fromUtf8("可用余额"));
    title->setFont(bodyFont());
    amountRow->addWidget(title);
    amountRow->addStretch();
    auto* amount = new QLabel(OpenRouterAccountSection::formattedAmount(balance.availableAmount));
    amount->setFont(monospacedDigitsFont());
    amountRow->addWidget(amount);
    layout->addLayout(amountRow);

    auto* ageRow = new QHBoxLayout;
    ageRow->setSpacing(6);
    // Only the label's text and colour depend on isStale; the relative age follows in either case.
    ageRow->addWidget(isStale ? textLabel(QString::fromUtf8("旧数据"), caption, orangeColour())
                              : textLabel(QString::fromUtf8("更新于"), caption, secondary));
    ageRow->addWidget(
        textLabel(assistant::BalanceRelativeTimeFormatter::string(balance.updatedAt, now), caption, secondary));
    ageRow->addStretch();
    layout->addLayout(ageRow);
    return lines;
}

}  // namespace

OpenRouterAccountSection::OpenRouterAccountSection(const OpenRouterAccountState& state, bool apiKeyIsEmpty,
                                                   assistant::Timestamp now, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setContent(state, apiKeyIsEmpty, now);
}

void OpenRouterAccountSection::setContent(const OpenRouterAccountState& state, bool apiKeyIsEmpty,
                                          assistant::Timestamp now) {
    // Deleting the old content also deletes every widget built into it and takes it out of the
    // layout; on the first call content_ is null, which delete accepts.
    delete content_;
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    if (apiKeyIsEmpty) {
        // Without a key the connection, balance and error rows are all left out.
        stack->addWidget(symbolLabel(Symbol::key, QStringLiteral("key"), QString::fromUtf8("请先配置 API Key"),
                                     captionFont(), orangeColour()));
    } else {
        stack->addWidget(connectionRow(state.connection, apiKeyIsEmpty));
        if (state.balance) stack->addWidget(balanceLines(*state.balance, state.isStale, now));
        // Outside the connected state the balance error is dropped even when it is set, while a
        // known balance is still shown above.
        if (state.connection == OpenRouterConnectionState::connected() && state.balanceErrorMessage) {
            stack->addWidget(messageText(*state.balanceErrorMessage, captionFont(), redColour()));
        }
    }
    // layout() is the QVBoxLayout created in the constructor before its first setContent call.
    layout()->addWidget(content_);
    content_->show();  // at once, not only from the next turn of the event loop
}

QString OpenRouterAccountSection::formattedAmount(const assistant::Decimal& amount) {
    // Large enough for any double in fixed notation with two decimals.
    char digits[400];
    const std::to_chars_result written =
        std::to_chars(std::begin(digits), std::end(digits), amount.toDouble(), std::chars_format::fixed, 2);
    // to_chars writes no terminator, so the length is taken from written.ptr.
    return QLatin1Char('$') + QString::fromLatin1(digits, written.ptr - digits);
}

}  // namespace ui
