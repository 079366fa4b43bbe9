// The shape of the Doxygen command nodes: block containers built from a payload and their children.
#pragma once

#include "Markdown/Base/Containers.h"

#include <initializer_list>
#include <vector>

namespace markdown {

/// A Doxygen command node of kind K with payload `Payload`: built from the payload and a range, a
/// brace list or separate arguments of block children, without range and in a tree of its own.
template <class Self, MarkupKind K, class Payload = RawMarkupData::Empty<K>>
class DoxygenCommand : public NodeType<Self, BlockMarkup, K>, public BlockContainer<Self> {
    using Node = NodeType<Self, BlockMarkup, K>;

public:
    using Node::Node;

protected:
    template <RangeOf<BlockMarkup> R>
    static MarkupDataRef makeCommand(Payload payload, R&& children) {
        return Node::makeRoot(std::move(payload), rawNodesOfFamily<BlockMarkup>(std::forward<R>(children)));
    }
};

/// A Doxygen command without payload.
template <class Self, MarkupKind K>
class PlainDoxygenCommand : public DoxygenCommand<Self, K> {
    using Command = DoxygenCommand<Self, K>;

public:
    using Command::Command;

    template <RangeOf<BlockMarkup> R>
    explicit PlainDoxygenCommand(R&& children) : Command(Command::makeCommand({}, std::forward<R>(children))) {}

    PlainDoxygenCommand(std::initializer_list<BlockMarkup> children = {})
        : PlainDoxygenCommand(std::vector<BlockMarkup>(children)) {}

    template <class... Children>
    requires(sizeof...(Children) > 0 && (std::convertible_to<const Children&, BlockMarkup> &&
                                         ...)) explicit PlainDoxygenCommand(const Children&... children)
        : PlainDoxygenCommand(std::vector<BlockMarkup>{BlockMarkup(children)...}) {}
};

}  // namespace markdown
