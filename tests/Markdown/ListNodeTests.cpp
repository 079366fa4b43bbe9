/*
 * Tests the list node types OrderedList and UnorderedList, and their ListItem children. Most tests
 * build a three-item list with parsedList, copy one node out of that document and edit the copy.
 * They then check the new value, whether ranges are kept or cleared up to the root, and that the
 * original document still shows its old items. The typed suite runs the same item edits and
 * initializers for both list kinds, picking the kind through List::kKind. A death test checks that
 * wrapping a non-item child as a ListItem stops the program, and so do out-of-bounds item ranges.
 */
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace markdown {
namespace {

using namespace fixtures;

// Each built item holds one paragraph with one text node, so labels() can read the label back; the
// checkbox defaults to none.
ListItem item(const std::string& label, std::optional<Checkbox> checkbox = std::nullopt) {
    return ListItem(checkbox, Paragraph(Text(label)));
}

/// The label of each item: the plain text of its first paragraph.
template <class List>
std::vector<std::string> labels(const List& list) {
    std::vector<std::string> result;
    for (const ListItem& listItem : list.listItems()) {
        // Only child 0 is read, so every item passed here must have at least one child; items from
        // item() and rawItem() hold exactly one paragraph.
        result.push_back(plainTextOf(*listItem.child(0)));
    }
    return result;
}

// The paragraph and its text share the range lines(line, 3, line, 4), which lies inside the item's
// lines(line, 1, line, 4); so each item sits on its own line of the list.
RawMarkupRef rawItem(const std::string& label, int64_t line, std::optional<Checkbox> checkbox = std::nullopt) {
    RawMarkupRef paragraph =
        rawNode(MarkupKind::paragraph, {rawText(label, lines(line, 3, line, 4))}, lines(line, 3, line, 4));
    return RawMarkup::create(RawMarkupData::ListItem{checkbox}, lines(line, 1, line, 4), {paragraph});
}

/// "5. a\n6. b\n7. [x] c" (ordered) or "- a\n- b\n- [x] c" (unordered) as the only block of a
/// document, every node with its range.
Document parsedList(MarkupKind kind) {
    // Only the ordered kind gets a payload, a start index of 5, so the tests can see whether an
    // edit keeps it; any other kind is built without payload.
    RawMarkupData data = kind == MarkupKind::orderedList ? RawMarkupData(RawMarkupData::OrderedList{5})
                                                         : RawMarkupData::withoutPayload(kind);
    // The list and the document share lines(1, 1, 3, 8), so a test can tell whether an edit kept
    // or cleared the list's range and the root's range.
    RawMarkupRef list = RawMarkup::create(std::move(data), lines(1, 1, 3, 8),
                                          {rawItem("a", 1), rawItem("b", 2), rawItem("c", 3, Checkbox::checked)});
    return Document(MarkupData::makeRoot(rawNode(MarkupKind::document, {list}, lines(1, 1, 3, 8))));
}

// A built list starts at 1. Setting the start index it already has changes nothing, while a
// different value rebuilds the node and clears ranges up to the root.
TEST(OrderedList, StartIndexSetterComparesFirst) {
    EXPECT_EQ(OrderedList(item("a")).startIndex(), 1u);

    const Document document = parsedList(MarkupKind::orderedList);
    OrderedList list = *document.child(0)->as<OrderedList>();
    ASSERT_EQ(list.startIndex(), 5u);

    // The value equals the parsed 5, so the copy stays identical to the document's node and keeps
    // its range.
    list.setStartIndex(5);
    EXPECT_TRUE(list.isIdentical(*document.child(0)));
    EXPECT_EQ(list.range(), lines(1, 1, 3, 8));

    // 0 differs from 5, so the node is rebuilt: its range and the root's range are gone, while the
    // three items stay.
    list.setStartIndex(0);
    EXPECT_EQ(list.startIndex(), 0u);
    EXPECT_FALSE(list.range().has_value());
    EXPECT_FALSE(list.root().range().has_value());
    EXPECT_EQ(labels(list), (std::vector<std::string>{"a", "b", "c"}));
    // The edit on the copy does not reach the document the copy came from.
    EXPECT_EQ(document.child(0)->as<OrderedList>()->startIndex(), 5u);

    // The largest unsigned 64-bit value is stored and read back unchanged.
    list.setStartIndex(UINT64_MAX);
    EXPECT_EQ(list.startIndex(), UINT64_MAX);
}

// Unlike setStartIndex, setCheckbox rebuilds even when the value is unchanged, as the first two
// cases show. So every case loses identity and ranges but keeps the index and the child nodes.
TEST(ListItem, CheckboxSetterAlwaysRebuildsAndKeepsTheChildren) {
    struct Case {
        const char* name;
        int64_t index;  // item of the parsed list: b is plain, c is checked
        std::optional<Checkbox> newValue;
    };
    const std::vector<Case> cases = {
        {"same absent value", 1, std::nullopt},           {"same checked value", 2, Checkbox::checked},
        {"plain to task item", 1, Checkbox::unchecked},   {"task item to plain", 2, std::nullopt},
        {"checked to unchecked", 2, Checkbox::unchecked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Document document = parsedList(MarkupKind::unorderedList);
        const Markup before = *document.child({0, c.index});
        ListItem listItem = *before.as<ListItem>();
        listItem.setCheckbox(c.newValue);

        EXPECT_EQ(listItem.checkbox(), c.newValue);
        // This holds even for the "same absent value" and "same checked value" cases.
        EXPECT_FALSE(listItem.isIdentical(before));
        EXPECT_FALSE(listItem.range().has_value());
        // The parent and the root are rebuilt with the item, so their ranges are cleared too.
        EXPECT_FALSE(listItem.parent()->range().has_value());
        EXPECT_FALSE(listItem.root().range().has_value());
        EXPECT_EQ(listItem.indexInParent(), c.index);
        // The paragraph's raw node is the same object as before, so the rebuild shares the
        // children rather than making new ones.
        EXPECT_EQ(listItem.child(0)->raw().markup, before.child(0)->raw().markup);
        // The old tree is untouched.
        EXPECT_EQ(document.child({0, c.index})->raw().markup, before.raw().markup);
        EXPECT_TRUE(document.range().has_value());
    }
}

// Each TYPED_TEST below runs once with OrderedList and once with UnorderedList.
template <class List>
class ListItemEdits : public testing::Test {};
using ListTypes = testing::Types<OrderedList, UnorderedList>;
TYPED_TEST_SUITE(ListItemEdits, ListTypes);

// Item edits give a new root but keep the list's own range, the root's range and, for an ordered
// list, its start index of 5.
TYPED_TEST(ListItemEdits, ReplaceByRangeKeepsTheListsDataAndRange) {
    using List = TypeParam;
    struct Case {
        const char* name;
        std::function<void(List&)> edit;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"replace the middle by two",
         [](List& l) {
             // Ranges are half-open: {1, 2} covers only b at index 1, so a, x, y, c results; {1,
             // 1} below is empty and inserts before b, and {0, 2} removes a and b.
             l.replaceItemsInRange({1, 2}, {item("x"), item("y")});
         },
         {"a", "x", "y", "c"}},
        {"insert into an empty range",
         [](List& l) {
             l.replaceItemsInRange({1, 1}, {item("x")});
         },
         {"a", "x", "b", "c"}},
        {"delete the first two",
         [](List& l) {
             l.replaceItemsInRange({0, 2}, std::vector<ListItem>{});
         },
         {"c"}},
        {"append", [](List& l) { l.appendItem(item("x")); }, {"a", "b", "c", "x"}},
        {"set all",
         [](List& l) {
             l.setListItems({item("x"), item("y")});
         },
         {"x", "y"}},
        {"set none", [](List& l) { l.setListItems(std::vector<ListItem>{}); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // List::kKind makes parsedList build the kind that matches the type under test.
        const Document document = parsedList(List::kKind);
        List list = *document.child(0)->template as<List>();
        c.edit(list);
        EXPECT_EQ(labels(list), c.labels);
        EXPECT_EQ(list.range(), lines(1, 1, 3, 8));
        EXPECT_EQ(list.root().range(), lines(1, 1, 3, 8));
        // The range values are equal, yet the root is a new node.
        EXPECT_FALSE(list.root().isIdentical(document));
        // Only the OrderedList instance contains the startIndex call.
        if constexpr (std::is_same_v<List, OrderedList>) {
            EXPECT_EQ(list.startIndex(), 5u);
        }
        EXPECT_EQ(labels(*document.child(0)->template as<List>()), (std::vector<std::string>{"a", "b", "c"}));
    }
}

// Every constructor form gives a detached list whose items are in argument order and which has no
// range.
TYPED_TEST(ListItemEdits, InitializersTakeItemsInOrderWithoutRange) {
    using List = TypeParam;
    const Document document = parsedList(List::kKind);
    // The parsed items are copied out before the cases run; the "parsed items" case captures this
    // vector by reference.
    const std::vector<ListItem> parsedItems = document.child(0)->template as<List>()->listItems().toVector();

    struct Case {
        const char* name;
        std::function<List()> build;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"no items", [] { return List(); }, {}},
        {"empty range", [] { return List(std::vector<ListItem>{}); }, {}},
        {"one item", [] { return List(item("a")); }, {"a"}},
        {"separate arguments", [] { return List(item("a"), item("b"), item("c")); }, {"a", "b", "c"}},
        {"brace list",
         [] {
             // The brace list keeps c before b: items are stored in the order given, not sorted.
             return List{item("c"), item("b")};
         },
         {"c", "b"}},
        {"parsed items", [&] { return List(parsedItems); }, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const List list = c.build();
        EXPECT_EQ(labels(list), c.labels);
        // childCount matches the label count, so the list holds nothing besides its items.
        EXPECT_EQ(list.childCount(), static_cast<int64_t>(c.labels.size()));
        EXPECT_FALSE(list.range().has_value());
        EXPECT_FALSE(list.parent().has_value());
    }
    // The items taken from the parsed list still report their old parent.
    EXPECT_TRUE(parsedItems[0].parent()->isIdentical(*document.child(0)));
}

// The ListItem constructor keeps its checkbox and takes any block children, including a nested
// list or none at all.
TEST(ListItem, InitializersKeepTheCheckboxAndTakeAnyBlocks) {
    const ListItem task(Checkbox::unchecked, Paragraph(Text("todo")), UnorderedList(item("nested")));
    EXPECT_EQ(task.checkbox(), Checkbox::unchecked);
    EXPECT_EQ(task.childCount(), 2);
    EXPECT_TRUE(task.child(1)->is<UnorderedList>());
    EXPECT_FALSE(task.range().has_value());

    const ListItem plain(std::nullopt, std::vector<BlockMarkup>{});
    EXPECT_FALSE(plain.checkbox().has_value());
    EXPECT_EQ(plain.childCount(), 0);

    ListItem edited = task;
    // {0, 1} replaces only the paragraph at index 0; the nested list stays at index 1, and the
    // checkbox survives the edit.
    edited.replaceChildrenInRange({0, 1}, {CodeBlock("x")});
    EXPECT_TRUE(edited.child(0)->is<CodeBlock>());
    EXPECT_EQ(edited.checkbox(), Checkbox::unchecked);
    // The edit went to a copy, so task still holds its paragraph.
    EXPECT_TRUE(task.child(0)->is<Paragraph>());
}

TEST(ListDeathTest, ItemViewAndRangesAreChecked) {
    // withUncheckedChildren puts a paragraph directly under an ordered list, so the list's item
    // view meets a child that is not a ListItem.
    const OrderedList wrong = *OrderedList(item("a")).withUncheckedChildren({Paragraph(Text("p"))}).as<OrderedList>();
    EXPECT_DEATH(
        {
            for (const ListItem& listItem : wrong.listItems()) {
                (void)listItem;
            }
        },
        "Can't wrap a paragraph in a ListItem");

    UnorderedList list(item("a"), item("b"));
    // On this two-item list, an end of 3 lies past the count and a start of -1 is negative; each
    // stops the program, and the empty pattern accepts any message.
    EXPECT_DEATH(list.replaceItemsInRange({1, 3}, {item("x")}), "");
    EXPECT_DEATH(list.replaceItemsInRange({-1, 0}, {item("x")}), "");
}

}  // namespace
}  // namespace markdown
