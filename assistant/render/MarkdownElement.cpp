/*
 * Builds styled text by appending runs, merging each one into the last run when its intent and
 * link match, and joins the runs back into one string.
 */
#include "assistant/render/MarkdownElement.h"

namespace assistant {

void StyledText::append(StyledRun run) {
    // Empty runs are dropped, so they neither add a run nor split two that would merge.
    if (run.text.empty()) {
        return;
    }
    if (!runs.empty() && runs.back().intent == run.intent && runs.back().link == run.link) {
        runs.back().text += run.text;
        return;
    }
    runs.push_back(std::move(run));
}

std::string StyledText::string() const {
    std::string joined;
    for (const StyledRun& run : runs) {
        joined += run.text;
    }
    return joined;
}

StyledText StyledText::plain(std::string text) {
    StyledText styled;
    styled.append({std::move(text), InlinePresentationIntent::none, std::nullopt});
    return styled;
}

}  // namespace assistant
