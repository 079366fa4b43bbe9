// Whether the answer area keeps itself scrolled to the end of the growing answer or stays where the
// user scrolled it: a hand scroll 24 points or more away from the end stops the following, one that
// comes back within 8 points of the end starts it again. Main thread only.
#pragma once

#include <QObject>

namespace assistant {

enum class AutoScrollState { followingBottom, userBrowsing };

class ResponseScrollCoordinator : public QObject {
    Q_OBJECT

public:
    /// Starts following the end.
    explicit ResponseScrollCoordinator(QObject* parent = nullptr) : QObject(parent) {}

    /// At or beyond this distance from the end, a hand scroll stops the following.
    const double pauseThreshold = 24;
    /// At or within this distance from the end, a hand scroll starts it again.
    const double resumeThreshold = 8;

    AutoScrollState state() const { return state_; }
    /// Notifies on every assignment, also of the same state.
    void setState(AutoScrollState state);

    /// The user scrolled by hand to `distanceFromBottom` points above the end of the content. A
    /// negative distance counts as 0, an infinite or not-a-number one as very far. Between the two
    /// thresholds nothing changes; the state is written only when it changes.
    void userDidScroll(double distanceFromBottom);

signals:
    void stateChanged();

private:
    AutoScrollState state_ = AutoScrollState::followingBottom;
};

}  // namespace assistant
