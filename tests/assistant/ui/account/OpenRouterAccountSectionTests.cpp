/*
 * Checks what the account section puts on screen for each mix of connection state, cached balance,
 * old-data flag, error and empty key. It also checks the colours and selectability of its messages
 * and how amounts are formatted. The helper shown flattens the widget tree into one list of texts
 * and symbol names, so each case compares a whole screen with a single list. Each case builds a
 * new section from a state value, the empty-key flag and the current time; setContent refills an
 * existing one.
 */
#include "assistant/ui/account/OpenRouterAccountSection.h"

#include "assistant/ui/widgets/SelectableTextView.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <clocale>

namespace ui {
namespace {

using assistant::BalanceSnapshot;
using assistant::Decimal;
using assistant::OpenRouterAccountState;
using assistant::OpenRouterConnectionState;
using assistant::Timestamp;

// The texts and symbols the section shows, in reading order; symbols as "[name]".
QStringList shown(const QWidget& section) {
    // Children come in the order findChildren returns them, which these expectations treat as
    // reading order, so building the widgets in another order changes every expected list.
    QStringList items;
    for (const QWidget* part : section.findChildren<QWidget*>()) {
        // Text views are matched first and then skipped, so none of them is also listed as a
        // label.
        if (const auto* text = qobject_cast<const SelectableTextView*>(part)) {
            items << text->text();
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(part);
        if (!label) continue;
        // A label with a symbol property stands for an icon and is listed by that name whatever
        // its text; other labels are listed only when their text is not empty.
        const QVariant symbol = label->property("symbol");
        if (symbol.isValid()) {
            items << "[" + symbol.toString() + "]";
        } else if (!label->text().isEmpty()) {
            items << label->text();
        }
    }
    return items;
}

const SelectableTextView* messageWithText(const QWidget& section, const QString& text) {
    for (const SelectableTextView* message : section.findChildren<SelectableTextView*>()) {
        if (message->text() == text) return message;
    }
    return nullptr;
}

const QLabel* labelWithText(const QWidget& section, const QString& text) {
    for (const QLabel* label : section.findChildren<QLabel*>()) {
        if (label->text() == text) return label;
    }
    return nullptr;
}

QColor foreground(const QLabel& label) { return label.palette().color(QPalette::WindowText); }

BalanceSnapshot balance(const char* amount, double updatedAt) {
    // The amount must parse, because the optional returned by fromString is dereferenced without a
    // check.
    return {*Decimal::fromString(amount), Timestamp{updatedAt}, "s"};
}

TEST(OpenRouterAccountSection, DrawsEachStateAsItsTextsAndSymbols) {
    const QString failure = QString::fromUtf8("连接 OpenRouter 超时。");
    const auto connected = OpenRouterConnectionState::connected();
    struct Case {
        const char* name;
        OpenRouterAccountState state;
        bool apiKeyIsEmpty;
        double now;
        QStringList expected;
    };
    // Times are in seconds. With the key empty, only the key prompt shows, even for a connected
    // state with a balance and an error. In the connected case the balance was updated at 1000 and
    // is shown at 1120, so it is 120 s old and reads as two minutes ago. In the stale case it is
    // 129600 s old, a day and a half, which rounds down to one day. After the failed key check, 1
    // s reads as just now. 3.256 rounds to $3.26 and -1 gives $-1.00.
    const Case cases[] = {
        {"no key, whatever the state",
         {connected, balance("5", 0), true, failure},
         true,
         0,
         {"[key]", "请先配置 API Key"}},
        {"idle", OpenRouterAccountState::initial(), false, 0, {"[circle]", "等待连接"}},
        {"loading",
         {OpenRouterConnectionState::loading(), std::nullopt, false, std::nullopt},
         false,
         0,
         {"正在连接 OpenRouter…"}},
        {"connected",
         {connected, balance("17.5", 1000), false, std::nullopt},
         false,
         1120,
         {"[checkmark.circle.fill]", "OpenRouter 已连接", "可用余额", "$17.50", "更新于", "2 分钟前"}},
        {"connected, balance failed, stale",
         {connected, balance("3.256", 0), true, failure},
         false,
         86400 * 1.5,
         {"[checkmark.circle.fill]", "OpenRouter 已连接", "可用余额", "$3.26", "旧数据", "1 天前", failure}},
        {"connected, balance failed, nothing cached",
         {connected, std::nullopt, false, failure},
         false,
         0,
         {"[checkmark.circle.fill]", "OpenRouter 已连接", failure}},
        {"key check failed, stale",
         {OpenRouterConnectionState::disconnected(failure), balance("-1", 1119), true, failure},
         false,
         1120,
         {"[xmark.circle.fill]", "OpenRouter 连接失败", failure, "可用余额", "$-1.00", "旧数据", "刚刚"}},
    };
    for (const Case& c : cases) {
        OpenRouterAccountSection section(c.state, c.apiKeyIsEmpty, Timestamp{c.now});
        EXPECT_EQ(shown(section), c.expected) << c.name;
        // A progress bar exists only in the loading state.
        EXPECT_EQ(section.findChildren<QProgressBar*>().size(),
                  c.state.connection == OpenRouterConnectionState::loading() ? 1 : 0)
            << c.name;
    }
}

TEST(OpenRouterAccountSection, ColoursAndCopyableMessages) {
    const QString failure = "HTTP 500";
    OpenRouterAccountSection section({OpenRouterConnectionState::connected(), balance("1", 0), true, failure}, false,
                                     Timestamp{0});
    const SelectableTextView* message = messageWithText(section, failure);
    ASSERT_TRUE(message);
    // The error message keeps its own colour and stays selectable so that it can be copied.
    EXPECT_EQ(message->textColor(), QColor(255, 59, 48));
    EXPECT_TRUE(message->isSelectable());
    ASSERT_TRUE(labelWithText(section, "旧数据"));
    EXPECT_EQ(foreground(*labelWithText(section, "旧数据")), QColor(255, 149, 0));
    EXPECT_EQ(foreground(*labelWithText(section, "OpenRouter 已连接")), QColor(52, 199, 89));

    // Markup in a message is shown as it is.
    section.setContent({OpenRouterConnectionState::disconnected("<b>x</b>"), std::nullopt, false, "<b>x</b>"}, false,
                       Timestamp{0});
    // setContent replaces the earlier content, so the amount rows are gone, and the tags stay
    // literal text instead of becoming bold.
    const SelectableTextView* disconnected = messageWithText(section, "<b>x</b>");
    ASSERT_TRUE(disconnected);
    EXPECT_TRUE(disconnected->isSelectable());
    EXPECT_EQ(shown(section), (QStringList{"[xmark.circle.fill]", "OpenRouter 连接失败", "<b>x</b>"}));
}

TEST(OpenRouterAccountSection, AmountsUseTwoDecimalsOfTheNearestDoubleInAnyLocale) {
    const QLocale previous;
    // A German default locale would write a decimal comma, yet the amounts must still use a point.
    // The result of setlocale is not checked, so where de_DE is not installed the C library part
    // runs under C.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // when the machine has it
    // 0.125 is exact in binary and gives $0.12, so ties round to even. -0.001 keeps its sign as
    // $-0.00. 1e30 is written out in full as the digits of its nearest double, without an
    // exponent.
    const std::pair<const char*, const char*> cases[] = {
        {"17.5", "$17.50"},
        {"1.005", "$1.00"},  // the nearest double lies just below
        {"0.125", "$0.12"},
        {"0", "$0.00"},
        {"-2.25", "$-2.25"},
        {"-0.001", "$-0.00"},
        {"1234567.891", "$1234567.89"},
        {"1e30", "$1000000000000000019884624838656.00"},
    };
    for (const auto& [amount, text] : cases) {
        EXPECT_EQ(OpenRouterAccountSection::formattedAmount(*Decimal::fromString(amount)), text) << amount;
    }
    // Both locales are restored so that later tests format as before; a failed EXPECT does not
    // skip these lines.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previous);
}

}  // namespace
}  // namespace ui
