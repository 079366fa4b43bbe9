#include "Markdown/Base/RawMarkup.h"

#include "Markdown/Infrastructure/FatalError.h"

#include <new>

namespace markdown {

namespace {

constexpr std::align_val_t kAlignment{alignof(RawMarkup) > alignof(RawMarkupRef) ? alignof(RawMarkup)
                                                                                  : alignof(RawMarkupRef)};

int64_t subtreeCountOf(std::span<const RawMarkupRef> children) {
    int64_t sum = 1;
    for (const RawMarkupRef& child : children) {
        if (__builtin_add_overflow(sum, child->subtreeCount(), &sum)) {
            fatalError("Subtree count overflows");
        }
    }
    return sum;
}

}  // namespace

static_assert(sizeof(RawMarkup) % alignof(RawMarkupRef) == 0);

RawMarkup* RawMarkup::allocate(RawMarkupData data, std::optional<SourceRange> parsedRange, std::size_t childCount,
                               int64_t subtreeCount) {
    void* memory = ::operator new(sizeof(RawMarkup) + childCount * sizeof(RawMarkupRef), kAlignment);
    return new (memory) RawMarkup(RawMarkupHeader{std::move(data), static_cast<int64_t>(childCount), subtreeCount,
                                                  std::move(parsedRange)});
}

RawMarkupRef RawMarkup::create(RawMarkupData data, std::optional<SourceRange> parsedRange,
                               std::span<const RawMarkupRef> children) {
    RawMarkup* node = allocate(std::move(data), std::move(parsedRange), children.size(), subtreeCountOf(children));
    RawMarkupRef* storage = node->childStorage();
    for (std::size_t i = 0; i < children.size(); ++i) {
        new (storage + i) RawMarkupRef(children[i]);
    }
    return RawMarkupRef(node);
}

RawMarkupRef RawMarkup::create(RawMarkupData data, std::optional<SourceRange> parsedRange,
                               std::vector<RawMarkupRef>&& children) {
    RawMarkupRef node = createMoving(std::move(data), std::move(parsedRange), children);
    children.clear();
    return node;
}

RawMarkupRef RawMarkup::createMoving(RawMarkupData data, std::optional<SourceRange> parsedRange,
                                     std::span<RawMarkupRef> children) {
    RawMarkup* node = allocate(std::move(data), std::move(parsedRange), children.size(), subtreeCountOf(children));
    RawMarkupRef* storage = node->childStorage();
    for (std::size_t i = 0; i < children.size(); ++i) {
        new (storage + i) RawMarkupRef(std::move(children[i]));
    }
    return RawMarkupRef(node);
}

void RawMarkup::destroy(RawMarkup* node) noexcept {
    // Nodes waiting to be freed form a stack linked through their reference counts, which are dead
    // once a count reaches zero: freeing any tree needs neither recursion nor allocation.
    const auto link = [](RawMarkup* pending, RawMarkup* next) {
        pending->referenceCount_.store(static_cast<int64_t>(reinterpret_cast<intptr_t>(next)),
                                       std::memory_order_relaxed);
    };
    const auto next = [](RawMarkup* pending) {
        return reinterpret_cast<RawMarkup*>(
            static_cast<intptr_t>(pending->referenceCount_.load(std::memory_order_relaxed)));
    };
    link(node, nullptr);
    RawMarkup* pending = node;
    while (pending) {
        RawMarkup* current = pending;
        pending = next(current);
        RawMarkupRef* storage = current->childStorage();
        for (int64_t i = 0; i < current->header_.childCount; ++i) {
            RawMarkup* child = std::exchange(storage[i].node_, nullptr);
            if (child && child->releaseReference()) {
                link(child, pending);
                pending = child;
            }
        }
        current->~RawMarkup();
        ::operator delete(current, kAlignment);
    }
}

const RawMarkupRef& RawMarkup::child(int64_t index) const {
    precondition(index >= 0 && index < header_.childCount, "Raw child index out of range");
    return childStorage()[index];
}

bool RawMarkup::hasSameStructure(const RawMarkup& other) const {
    std::vector<std::pair<const RawMarkup*, const RawMarkup*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a == b) {
            continue;
        }
        if (a->childCount() != b->childCount() || !(a->data() == b->data())) {
            return false;
        }
        for (int64_t i = a->childCount() - 1; i >= 0; --i) {
            pending.emplace_back(a->childStorage()[i].get(), b->childStorage()[i].get());
        }
    }
    return true;
}

RawMarkupRef RawMarkup::substitutingChild(RawMarkupRef newChild, int64_t index, bool preserveRange) const {
    precondition(index >= 0 && index < header_.childCount, "Raw child index out of range");
    std::vector<RawMarkupRef> children(childStorage(), childStorage() + header_.childCount);
    std::optional<SourceRange> range = preserveRange ? header_.parsedRange : newChild->parsedRange();
    children[static_cast<std::size_t>(index)] = std::move(newChild);
    return create(header_.data, std::move(range), std::move(children));
}

}  // namespace markdown
