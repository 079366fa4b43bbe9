// A visitor that transforms a tree: by default it rebuilds each node from its visited children,
// dropping those for which the visit gives nothing.
#pragma once

#include "Markdown/Visitor/MarkupVisitor.h"

#include <optional>
#include <typeinfo>
#include <vector>

namespace markdown {

/// Derive as `class MyRewriter : public MarkupRewriter<MyRewriter>` and override (publicly) the
/// typed operations whose nodes change: return another node to replace one, nothing to drop it.
/// Kinds that reach the default are rebuilt with an explicit stack, so a rewrite of a very deep tree
/// does not exhaust the call stack; recursion remains only where an override visits children.
template <class Derived>
class MarkupRewriter : public MarkupVisitor<OptionalNode<Markup>> {
public:
    using Result = OptionalNode<Markup>;

    /// The node with its own data and range and the results of visiting its children, in a new
    /// tree; always present.
    Result defaultVisit(const Markup& node) override {
        std::vector<RawMarkupRef> children;
        for (const Markup& child : node.children()) {
            if (Result result = visit(child)) {
                children.push_back(result->raw().markup);
            }
        }
        return node.withUncheckedRawChildren(std::move(children));
    }

    Result visit(const Markup& node) override {
        if (!rewritesIteratively() || !reachesDefault(node.kind())) {
            return node.accept(*this);
        }
        struct Frame {
            Markup node;
            MarkupChildren::Iterator next;
            std::vector<RawMarkupRef> children;
        };
        std::vector<Frame> frames;
        frames.push_back(Frame{node, node.children().begin(), {}});
        while (true) {
            Frame& frame = frames.back();
            if (frame.next == MarkupChildren::Iterator()) {
                if (frames.size() == 1) {
                    return frame.node.withUncheckedRawChildren(std::move(frame.children));
                }
                const RawMarkup& raw = frame.node.data().rawMarkup();
                RawMarkupRef rebuilt = RawMarkup::create(raw.data(), raw.parsedRange(), std::move(frame.children));
                frames.pop_back();
                frames.back().children.push_back(std::move(rebuilt));
                continue;
            }
            Markup child = *frame.next;
            ++frame.next;
            if (reachesDefault(child.kind())) {
                MarkupChildren::Iterator first = child.children().begin();
                frames.push_back(Frame{std::move(child), std::move(first), {}});
            } else if (Result result = child.accept(*this)) {
                frame.children.push_back(result->raw().markup);
            }
        }
    }

private:
    using Rewriter = MarkupRewriter<Derived>;

    bool rewritesIteratively() const {
        return typeid(*this) == typeid(Derived) &&
               std::is_same_v<decltype(&Derived::visit), decltype(&Rewriter::visit)> &&
               std::is_same_v<decltype(&Derived::defaultVisit), decltype(&Rewriter::defaultVisit)>;
    }
    static constexpr bool reachesDefault(MarkupKind kind) {
        return !detail::DeclaredOperations<Derived, MarkupVisitor<Result>>::typed(kind);
    }
};

}  // namespace markdown
