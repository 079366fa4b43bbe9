// The set algebra of an option set over one machine word, shared by the printers' option types.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace markdown {

/// Derive as `class MyOptions : public OptionSet<MyOptions>` with `using OptionSet::OptionSet;`
/// and declare the members as static constants after the class.
template <class Self>
class OptionSet {
public:
    using RawValue = uint64_t;

    constexpr OptionSet() = default;
    constexpr explicit OptionSet(RawValue rawValue) : rawValue_(rawValue) {}
    /// The union of the members.
    constexpr OptionSet(std::initializer_list<Self> members) {
        for (const Self& member : members) {
            rawValue_ |= member.rawValue();
        }
    }

    constexpr RawValue rawValue() const { return rawValue_; }
    constexpr bool isEmpty() const { return rawValue_ == 0; }
    /// All bits of `other` are present.
    constexpr bool contains(Self other) const { return (rawValue_ & other.rawValue()) == other.rawValue(); }
    constexpr Self unionWith(Self other) const { return Self(rawValue_ | other.rawValue()); }
    constexpr Self intersection(Self other) const { return Self(rawValue_ & other.rawValue()); }
    constexpr Self symmetricDifference(Self other) const { return Self(rawValue_ ^ other.rawValue()); }
    constexpr Self subtracting(Self other) const { return Self(rawValue_ & ~other.rawValue()); }
    constexpr bool isSubset(Self other) const { return (rawValue_ & ~other.rawValue()) == 0; }
    constexpr bool isSuperset(Self other) const { return contains(other); }
    constexpr bool isDisjoint(Self other) const { return (rawValue_ & other.rawValue()) == 0; }
    /// Adds the member; true when it was not all present before.
    constexpr bool insert(Self member) {
        const bool inserted = !contains(member);
        rawValue_ |= member.rawValue();
        return inserted;
    }
    /// Removes the member's bits; the bits that were present, or nothing when none were.
    constexpr std::optional<Self> remove(Self member) {
        const RawValue present = rawValue_ & member.rawValue();
        rawValue_ &= ~member.rawValue();
        return present ? std::optional<Self>(Self(present)) : std::nullopt;
    }
    constexpr Self operator|(Self other) const { return unionWith(other); }
    constexpr Self operator&(Self other) const { return intersection(other); }
    constexpr Self operator^(Self other) const { return symmetricDifference(other); }
    friend constexpr bool operator==(const OptionSet& a, const OptionSet& b) { return a.rawValue_ == b.rawValue_; }

private:
    RawValue rawValue_ = 0;
};

}  // namespace markdown
