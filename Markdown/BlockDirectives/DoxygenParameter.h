// The Doxygen command "param": a named parameter's description, a block container.
#pragma once

#include "Markdown/BlockDirectives/DoxygenCommand.h"
#include "Markdown/Infrastructure/LifetimeBound.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace markdown {

class MARKDOWN_TEXT_OWNER DoxygenParameter final
    : public DoxygenCommand<DoxygenParameter, MarkupKind::doxygenParam, RawMarkupData::DoxygenParam> {
public:
    using DoxygenCommand::DoxygenCommand;

    /// The name is stored unchanged; the empty name is accepted.
    template <RangeOf<BlockMarkup> R>
    DoxygenParameter(std::string name, R&& children)
        : DoxygenCommand(makeCommand({std::move(name)}, std::forward<R>(children))) {}

    explicit DoxygenParameter(std::string name, std::initializer_list<BlockMarkup> children = {})
        : DoxygenParameter(std::move(name), std::vector<BlockMarkup>(children)) {}

    template <class... Children>
    requires(sizeof...(Children) > 0 && (std::convertible_to<const Children&, BlockMarkup> &&
                                         ...)) explicit DoxygenParameter(std::string name, const Children&... children)
        : DoxygenParameter(std::move(name), std::vector<BlockMarkup>{BlockMarkup(children)...}) {}

    const std::string& name() const MARKDOWN_LIFETIMEBOUND { return payload<RawMarkupData::DoxygenParam>().name; }
    /// Always rebuilds, even for an equal value. The name is copied before the node is replaced, so
    /// it may be a view of the node's own name.
    void setName(std::string_view name) { replacePayload(RawMarkupData::DoxygenParam{std::string(name)}, true); }
};

}  // namespace markdown
