/*
 * Reads PRIMARY on one thread per post and keeps the text as this object's clipboard contents.
 * collect runs from post, isPending and changeCount. It takes in the current read's outcome once
 * that read's thread has finished, and it joins threads that have ended. The change count grows on
 * each captured text and each local write, so a watcher can tell that the contents changed.
 */
#include "platform/x11/PrimarySelectionCapture.h"

#include "platform/ConsoleLog.h"
#include "platform/x11/PrimarySelectionRead.h"

#include <atomic>
#include <list>
#include <thread>

namespace platform {

namespace {

using Outcome = x11::PrimarySelectionText::Outcome;

// One read of PRIMARY on its own thread. The thread writes `result` once and then sets `finished`.
struct Read {
    // Set by post when a newer read replaces this one, and by the destructor; the reading thread
    // checks it while waiting.
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    x11::PrimarySelectionText result;
    std::thread thread;
};

}  // namespace

struct PrimarySelectionCapture::State {
    std::list<std::unique_ptr<Read>> reads;  // the last one is current; earlier ones are abandoned
    // Null when no read is outstanding or its outcome has already been taken in.
    Read* current = nullptr;
    PasteboardContents contents;
    long changeCount = 0;

    /// Takes in the current read's outcome once it is there, and lets ended threads go.
    void collect() {
        if (current && current->finished.load()) {
            const x11::PrimarySelectionText& result = current->result;
            switch (result.outcome) {
                case Outcome::text:
                    // Captured text replaces whatever the clipboard held.
                    contents = {{QString::fromLatin1(kTextType), result.text.toUtf8()}};
                    ++changeCount;
                    break;
                case Outcome::noAnswer:
                    logLine(QStringLiteral("[zarvo] Selection capture: the selection's owner did not answer in time."));
                    break;
                case Outcome::brokenTransfer:
                    logLine(QStringLiteral("[zarvo] Selection capture: the selection's transfer broke off."));
                    break;
                case Outcome::none:
                // No selection, or an abandoned read, leaves the contents and the count as they
                // were.
                case Outcome::stopped: break;
            }
            current = nullptr;
        }
        for (auto it = reads.begin(); it != reads.end();) {
            // The current read is kept until its outcome is taken in; a finished abandoned one is
            // joined and dropped.
            if ((*it)->finished.load() && it->get() != current) {
                (*it)->thread.join();  // already past its last statement
                it = reads.erase(it);
            } else {
                ++it;
            }
        }
    }
};

PrimarySelectionCapture::PrimarySelectionCapture() : state_(std::make_unique<State>()) {}

PrimarySelectionCapture::~PrimarySelectionCapture() {
    // Every read is told to stop before any is joined, so they wind down together rather than one
    // after another.
    for (const auto& read : state_->reads) read->stop = true;
    for (const auto& read : state_->reads) read->thread.join();
}

void PrimarySelectionCapture::post() {
    // Takes in a read that already finished before it could be abandoned.
    state_->collect();
    if (state_->current) state_->current->stop = true;
    auto read = std::make_unique<Read>();
    Read* raw = read.get();
    const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
    // The Read stays in reads until this thread is joined, so raw stays valid for the thread's
    // whole run.
    read->thread = std::thread([raw, deadline] {
        raw->result = x11::readPrimarySelectionText(deadline, raw->stop);
        raw->finished = true;
    });
    state_->current = raw;
    state_->reads.push_back(std::move(read));
}

bool PrimarySelectionCapture::isPending() const {
    state_->collect();
    return state_->current != nullptr;
}

long PrimarySelectionCapture::changeCount() const {
    state_->collect();
    return state_->changeCount;
}

std::optional<QString> PrimarySelectionCapture::string() const {
    for (const PasteboardItem& item : state_->contents) {
        if (item.mimeType == QLatin1StringView(kTextType)) return QString::fromUtf8(item.data);
    }
    return std::nullopt;
}

PasteboardContents PrimarySelectionCapture::contents() const { return state_->contents; }

void PrimarySelectionCapture::clearContents() {
    state_->contents.clear();
    ++state_->changeCount;
}

void PrimarySelectionCapture::setString(const QString& text) {
    setContents({{QString::fromLatin1(kTextType), text.toUtf8()}});
}

void PrimarySelectionCapture::setContents(const PasteboardContents& contents) {
    state_->contents = contents;
    ++state_->changeCount;
}

}  // namespace platform
