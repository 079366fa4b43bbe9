// Where the paragraphs of a laid-out text start, one after the other, kept a run at a time: each run
// holds where it starts, and each paragraph its distance from there in single precision. A text of
// millions of short lines then costs a little over four bytes a line for each width it is laid out
// for; a distance within a run is kept to far less than a pixel (line heights, whole 64ths of a point,
// add up exactly).
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace ui {

class ParagraphTops {
public:
    std::size_t size() const { return offsets_.size(); }
    bool empty() const { return offsets_.empty(); }

    qreal operator[](std::size_t index) const { return runTops_[index / kRun] + offsets_[index]; }

    void push_back(qreal top) {
        if (offsets_.size() % kRun == 0) {
            runTops_.push_back(top);
        }
        offsets_.push_back(static_cast<float>(top - runTops_.back()));
    }

    /// Keeps the first `count`; new ones start at 0.
    void resize(std::size_t count) {
        if (count < offsets_.size()) {
            offsets_.resize(count);
            runTops_.resize((count + kRun - 1) / kRun);
        }
        while (offsets_.size() < count) {
            push_back(0);
        }
    }

private:
    static constexpr std::size_t kRun = 64;

    std::vector<qreal> runTops_;
    std::vector<float> offsets_;
};

}  // namespace ui
