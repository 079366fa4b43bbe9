// The OpenRouter account in the settings window: whether the key works, the credit left, how old
// that figure is, and what went wrong. Draws the state it is given and does nothing else.
#pragma once

#include "assistant/account/OpenRouterAccountState.h"

#include <QWidget>

namespace ui {

class OpenRouterAccountSection : public QWidget {
public:
    /// `now` is the moment the balance's age is measured against; the section does not advance it.
    OpenRouterAccountSection(const assistant::OpenRouterAccountState& state, bool apiKeyIsEmpty,
                             assistant::Timestamp now, QWidget* parent = nullptr);

    /// Redraws from new inputs.
    void setContent(const assistant::OpenRouterAccountState& state, bool apiKeyIsEmpty, assistant::Timestamp now);

    /// "$" and the amount as a double with two decimals ("$17.50", "$-2.25", "$1.00" for 1.005),
    /// the same in every locale.
    static QString formattedAmount(const assistant::Decimal& amount);

private:
    QWidget* content_ = nullptr;
};

}  // namespace ui
