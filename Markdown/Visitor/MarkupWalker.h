// A visitor that reads a tree: by default it descends into every child, in order.
#pragma once

#include "Markdown/Visitor/MarkupVisitor.h"

#include <typeinfo>
#include <vector>

namespace markdown {

/// Derive as `class MyWalker : public MarkupWalker<MyWalker>`, override (publicly) the typed
/// operations you care about and call descendInto from them where the children should be visited.
/// Kinds that reach the default are walked with an explicit stack, so a walk through a very deep
/// tree does not exhaust the call stack; recursion remains only where an override calls
/// descendInto or visit.
template <class Derived>
class MarkupWalker : public MarkupVisitor<void> {
public:
    /// Visits each child of `node`, in order, with visit.
    void descendInto(const Markup& node) {
        for (const Markup& child : node.children()) {
            visit(child);
        }
    }

    void defaultVisit(const Markup& node) override { descendInto(node); }

    void visit(const Markup& node) override {
        if (!walksIteratively()) {
            node.accept(*this);
            return;
        }
        std::vector<Markup> pending{node};
        while (!pending.empty()) {
            Markup current = std::move(pending.back());
            pending.pop_back();
            if (reachesDefault(current.kind())) {
                for (const Markup& child : current.children().reversed()) {
                    pending.push_back(child);
                }
            } else {
                current.accept(*this);
            }
        }
    }

private:
    using Walker = MarkupWalker<Derived>;

    /// The explicit stack stands in for the default only when Derived is the object's own type and
    /// changes neither visit nor defaultVisit.
    bool walksIteratively() const {
        return typeid(*this) == typeid(Derived) &&
               std::is_same_v<decltype(&Derived::visit), decltype(&Walker::visit)> &&
               std::is_same_v<decltype(&Derived::defaultVisit), decltype(&Walker::defaultVisit)>;
    }
    static constexpr bool reachesDefault(MarkupKind kind) {
        return !detail::DeclaredOperations<Derived, MarkupVisitor<void>>::typed(kind);
    }
};

}  // namespace markdown
