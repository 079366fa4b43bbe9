/*
 * Exercises the walker, rewriter and visitor templates on the parsed sample tree, on hand-built
 * raw trees and on quote chains tens of thousands of levels deep. Walkers override per-kind
 * methods or defaultVisit and call descendInto to reach children, while unoverridden containers
 * are descended into by default. Rewriters return a Result, an optional node: returning nullopt
 * drops the node, and a rebuilt node gets fresh raw storage in a new tree, copying the path to its
 * root. The deep-tree tests check that both default traversals and overrides that descend
 * themselves finish at those depths.
 */
#include "Markdown/Visitor/MarkupRewriter.h"
#include "Markdown/Visitor/MarkupWalker.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace markdown {
namespace {

using namespace fixtures;

/// Overrides only the leaves: the containers are walked by the default.
class LeafCounter final : public MarkupWalker<LeafCounter> {
public:
    std::vector<std::string> texts;
    // Each text is copied into a std::string because its view lasts only as long as the visited
    // node value.
    void visitText(const Text& text) override { texts.emplace_back(text.string()); }
};

/// Records every node through defaultVisit and descends.
class PreOrder final : public MarkupWalker<PreOrder> {
public:
    std::vector<int64_t> ids;
    // Recording the id before descending puts every parent ahead of its children, which is what
    // makes the order pre-order.
    void defaultVisit(const Markup& node) override {
        ids.push_back(node.data().id().childId);
        descendInto(node);
    }
};

TEST(MarkupWalker, VisitsInPreOrder) {
    const Document document = parsedSample();
    PreOrder walker;
    walker.visit(document);
    // The sample's eight nodes come out with childId values 0 through 7 in visiting order.
    EXPECT_EQ(walker.ids, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));

    LeafCounter leaves;
    leaves.visit(document);
    EXPECT_EQ(leaves.texts, (std::vector<std::string>{"a ", "b", " c", "d"}));
}

/// An override that wraps descendInto sees its children between its own steps.
class Outliner final : public MarkupWalker<Outliner> {
public:
    std::string out;
    // Opening and closing tags wrap descendInto, so the emphasis's texts land between them.
    void visitEmphasis(const Emphasis& emphasis) override {
        out += "<em>";
        descendInto(emphasis);
        out += "</em>";
    }
    void visitText(const Text& text) override { out += text.string(); }
};

TEST(MarkupWalker, OverridesSeeTheirChildrenInPlace) {
    Outliner outliner;
    outliner.visit(parsedSample());
    // Only texts and emphasis add output, so the " c" and "d" texts meet without anything in
    // between.
    EXPECT_EQ(outliner.out, "a <em>b</em> cd");
}

/// A rewriter without overrides.
class Identity final : public MarkupRewriter<Identity> {};

// Collects every raw node reachable from root using an explicit stack, so the test can tell
// whether old and new trees share any storage.
std::set<const RawMarkup*> rawNodes(const Markup& root) {
    std::set<const RawMarkup*> nodes;
    std::vector<const RawMarkup*> pending{root.raw().markup.get()};
    while (!pending.empty()) {
        const RawMarkup* node = pending.back();
        pending.pop_back();
        nodes.insert(node);
        for (const RawMarkupRef& child : node->children()) {
            pending.push_back(child.get());
        }
    }
    return nodes;
}

TEST(MarkupRewriter, WithoutOverridesRebuildsTheSameStructureInANewTree) {
    const Document document = parsedSample();
    Identity identity;
    const OptionalNode<Markup> result = identity.visit(document);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->hasSameStructure(document));
    EXPECT_FALSE(result->isIdentical(document));
    EXPECT_EQ(result->range(), document.range());
    EXPECT_EQ(result->child({0, 1})->range(), document.child({0, 1})->range());
    // None of the rewritten tree's raw nodes appears in the original's set, showing that the
    // identity rewrite allocates every node anew even though structure and ranges match.
    const auto before = rawNodes(document);
    for (const RawMarkup* node : rawNodes(*result)) {
        EXPECT_EQ(before.count(node), 0u);
    }
}

class DropSoftBreaks final : public MarkupRewriter<DropSoftBreaks> {
public:
    // Returning nullopt removes the soft break from its parent, which leaves the paragraph with
    // just the two Texts.
    Result visitSoftBreak(const SoftBreak&) override { return std::nullopt; }
};

class DropDocument final : public MarkupRewriter<DropDocument> {
public:
    Result visitDocument(const Document&) override { return std::nullopt; }
};

TEST(MarkupRewriter, OverridesDropOrReplaceNodes) {
    const Paragraph paragraph(Text("a"), SoftBreak(), Text("b"));
    DropSoftBreaks drop;
    const OptionalNode<Markup> dropped = drop.visit(paragraph);
    EXPECT_TRUE(dropped->hasSameStructure(Paragraph(Text("a"), Text("b"))));

    DropDocument dropDocument;
    // Dropping the root leaves no result at all.
    EXPECT_FALSE(dropDocument.visit(parsedSample()).has_value());

    Identity identity;
    const Text leaf("x");
    const OptionalNode<Markup> rebuiltLeaf = identity.visit(leaf);
    EXPECT_TRUE(rebuiltLeaf->hasSameStructure(leaf));
    // Even a lone leaf is rebuilt as a new node rather than handed back.
    EXPECT_FALSE(rebuiltLeaf->isIdentical(leaf));
}

TEST(MarkupRewriter, RewritingANestedNodeCopiesThePathAbove) {
    const Document document = parsedSample();
    // A non-root node: rewriting it has to produce a new parent chain as well.
    const Markup paragraph = *document.child(1);
    Identity identity;
    const OptionalNode<Markup> result = identity.visit(paragraph);
    // The rebuilt paragraph keeps index 1 in its new parent, and root() reaches a new document
    // made along that path.
    EXPECT_EQ(result->indexInParent(), 1);
    const Markup newDocument = result->root();
    EXPECT_FALSE(newDocument.isIdentical(document));
    EXPECT_EQ(newDocument.range(), paragraph.range());  // ancestors carry the rewritten node's range
    EXPECT_EQ(document.range(), lines(1, 1, 3, 2));
}

// Wraps one paragraph holding "deep" in depth block quotes, innermost first, with a document at
// the top.
Document deepQuotes(int depth) {
    RawMarkupRef raw = rawNode(MarkupKind::paragraph, {rawText("deep")});
    for (int i = 0; i < depth; ++i) {
        raw = rawNode(MarkupKind::blockQuote, {std::move(raw)});
    }
    return Document(MarkupData::makeRoot(rawNode(MarkupKind::document, {std::move(raw)})));
}

TEST(DeepTrees, DefaultWalksAndRewritesOfHundredThousandLevels) {
    const Document document = deepQuotes(100000);
    LeafCounter leaves;
    leaves.visit(document);
    EXPECT_EQ(leaves.texts, std::vector<std::string>{"deep"});

    Identity identity;
    const OptionalNode<Markup> rewritten = identity.visit(document);
    // Equal subtree counts show the identity rewrite kept every level of the chain.
    EXPECT_EQ(rewritten->raw().markup->subtreeCount(), document.raw().markup->subtreeCount());

    DropSoftBreaks drop;
    // The tree has no soft breaks, so dropping them still returns a tree rather than nullopt.
    EXPECT_TRUE(drop.visit(document).has_value());
    EXPECT_TRUE(document.withoutSoftBreaks().has_value());
}

/// Recursion stays where an override descends itself.
class QuoteDepth final : public MarkupWalker<QuoteDepth> {
public:
    int depth = 0;
    int deepest = 0;
    // Incrementing before descendInto and decrementing after leaves depth at 0 when done and
    // deepest at the nesting level.
    void visitBlockQuote(const BlockQuote& quote) override {
        ++depth;
        deepest = std::max(deepest, depth);
        descendInto(quote);
        --depth;
    }
};

class QuoteUnwrapper final : public MarkupRewriter<QuoteUnwrapper> {
public:
    // Calling defaultVisit from the override counts as the override descending on its own.
    Result visitBlockQuote(const BlockQuote& quote) override { return defaultVisit(quote); }
};

TEST(DeepTrees, OverridesThatDescendWorkTenThousandLevelsDeep) {
    const Document document = deepQuotes(10000);
    QuoteDepth depth;
    depth.visit(document);
    EXPECT_EQ(depth.deepest, 10000);
    EXPECT_EQ(depth.depth, 0);

    // Each explicit rebuild copies its ancestors' path, so a rewrite by hand costs depth squared:
    // fewer levels keep the test quick.
    const Document shallower = deepQuotes(2000);
    QuoteUnwrapper rewriter;
    EXPECT_TRUE(rewriter.visit(shallower)->hasSameStructure(shallower));
}

/// A visitor that supplies nothing but defaultVisit sees every typed operation there.
class KindCollector final : public MarkupVisitor<MarkupKind> {
public:
    // Since only defaultVisit is defined, each node kind maps to itself, and the test can check
    // which kind each typed operation received.
    MarkupKind defaultVisit(const Markup& node) override { return node.kind(); }
};

TEST(MarkupVisitor, TypedOperationsFallBackToDefaultVisit) {
    KindCollector collector;
    EXPECT_EQ(collector.visit(parsedSample()), MarkupKind::document);
    // A directive and a doxygenReturns node are built on their own as roots so that their kinds
    // are visited directly.
    const RawMarkupRef directive =
        RawMarkup::create(RawMarkupData::BlockDirective{"Note", std::nullopt, DirectiveArgumentText()});
    EXPECT_EQ(collector.visit(Markup(MarkupData::makeRoot(directive))), MarkupKind::blockDirective);
    const RawMarkupRef returns = rawNode(MarkupKind::doxygenReturns);
    EXPECT_EQ(collector.visit(Markup(MarkupData::makeRoot(returns))), MarkupKind::doxygenReturns);
}

}  // namespace
}  // namespace markdown
