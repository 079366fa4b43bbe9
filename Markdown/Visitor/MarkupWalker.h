// A visitor that reads a tree: by default it descends into every child, in order.
#pragma once

#include "Markdown/Base/MarkupCursor.h"
#include "Markdown/Visitor/MarkupVisitor.h"

#include <typeinfo>

namespace markdown {

/// Derive as `class MyWalker : public MarkupWalker<MyWalker>`, override (publicly) the typed
/// operations you care about and call descendInto from them where the children should be visited.
/// Kinds that reach the default are walked by a cursor, so a walk through a very deep tree does not
/// exhaust the call stack; recursion remains only where an override calls descendInto or visit.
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
        MarkupCursor<> cursor(node);
        while (cursor.next()) {
            if (cursor.entering() && !reachesDefault(cursor.raw().kind())) {
                cursor.value().accept(*this);
                cursor.skipChildren();
            }
        }
    }

private:
    using Walker = MarkupWalker<Derived>;

    /// The cursor stands in for the default only when Derived is the object's own type and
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
