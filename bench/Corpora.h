// The Markdown corpora the parse and format benchmarks run on (two of 10 MB, and the CommonMark
// examples as one text), and the same texts with block directives and Doxygen commands spread
// through them.
#pragma once

#include "tests/Markdown/CommonMarkExamples.h"

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace bench {

inline constexpr std::size_t kCorpusBytes = 10 * 1024 * 1024;

/// Documentation-style Markdown: headings, prose with links and emphasis, lists, code and tables.
inline std::string documentationCorpus() {
    std::mt19937 random(7);
    const char* words[] = {"parser", "document", "returns", "the",    "node", "value", "tree",
                           "of",     "a",        "range",   "option", "with", "each",  "child",
                           "source", "table",    "column",  "line",   "text", "and"};
    auto sentence = [&](int length) {
        std::string s;
        for (int i = 0; i < length; ++i) {
            const char* word = words[random() % 20];
            switch (random() % 12) {
                case 0: s += "*" + std::string(word) + "*"; break;
                case 1: s += "`" + std::string(word) + "()`"; break;
                case 2: s += "[" + std::string(word) + "](https://example.test/" + word + ")"; break;
                case 3: s += "**" + std::string(word) + "**"; break;
                default: s += word;
            }
            s += i + 1 < length ? " " : ".";
        }
        return s;
    };
    std::string corpus;
    int section = 0;
    while (corpus.size() < kCorpusBytes) {
        corpus += "## Section " + std::to_string(++section) + "\n\n";
        corpus += sentence(30) + "\n" + sentence(25) + "\n\n";
        for (int i = 0; i < 4; ++i) {
            corpus += "- " + sentence(8) + "\n";
        }
        corpus +=
            "\n```cpp\nauto document = Document::parsing(text);\nfor (auto child : document.children()) {\n"
            "    visit(child);\n}\n```\n\n";
        corpus += "| Name | Type | Description |\n|:-----|:----:|------------:|\n";
        for (int i = 0; i < 5; ++i) {
            corpus += "| `" + std::string(words[random() % 20]) + "` | int | " + sentence(6) + " |\n";
        }
        corpus += "\n> **Note:** " + sentence(12) + "\n\n";
    }
    return corpus;
}

/// What a chat model answers: short paragraphs, numbered steps, nested bullets and code.
inline std::string answerCorpus() {
    std::string answer =
        "Sure! Here's how to fix it.\n\n### 1. Check the **configuration**\n\nMake sure `apiBaseURL` ends with "
        "`/v1`, otherwise requests go to the wrong path. See [the docs](https://example.test/docs).\n\n"
        "1. Open the settings\n2. Paste the key\n   - it is stored in the keyring\n   - never on disk\n"
        "3. Pick a model\n\n```python\nimport json\n\ndef load(path):\n    with open(path) as f:\n"
        "        return json.load(f)\n```\n\n> Tip: you can *pin* the panel.\n\n| Step | Time |\n|---|---|\n"
        "| parse | 2 ms |\n| render | 5 ms |\n\nThat's it -- let me know if it works...\n\n";
    std::string corpus;
    while (corpus.size() < kCorpusBytes) {
        corpus += answer;
    }
    return corpus;
}

/// The examples of the CommonMark/GFM example text, one after another with a blank line between
/// them, as often as 10 MB hold; empty when the example text is not installed. An example that
/// leaves a block open (a fence, an HTML block) takes in those after it up to where one closes it.
inline std::string commonMarkExamplesCorpus() {
    std::string examples;
    for (const markdown::CommonMarkExample& example : markdown::commonMarkExamples()) {
        examples += example.markdown + "\n";
    }
    std::string corpus;
    while (!examples.empty() && corpus.size() < kCorpusBytes) {
        corpus += examples;
    }
    return corpus;
}

/// 0: documentation, 1: chat answers, 2: the CommonMark examples; each built on first use.
inline const std::string& corpus(int which) {
    if (which == 2) {
        static const std::string examples = commonMarkExamplesCorpus();
        return examples;
    }
    static const std::string documentation = documentationCorpus();
    static const std::string answers = answerCorpus();
    return which == 0 ? documentation : answers;
}

/// `text` with block directives and Doxygen commands spread through it: at the first blank line
/// outside a code fence after each `spacing` bytes of the text, the next of a few snippets in turn
/// (a one-line block, arguments without a block, a block of Markdown, nested directives, "@param"
/// and "@returns" lines, a "\note" line), each ended by a blank line of its own.
inline std::string withDirectiveLines(const std::string& text, std::size_t spacing) {
    static const char* const snippets[] = {
        "@Comment { Reviewed for the next release. }\n\n",
        "@Image(source: \"parse-tree.png\", alt: \"The tree of a parsed document\")\n\n",
        ("@Section(title: \"Storage\") {\nThe tree is **immutable**: an edit returns a new one.\n\n"
         "- it is shared\n- never copied\n}\n\n"),
        "@Metadata {\n    @Available(Linux, introduced: \"1.0\")\n    @PageKind(article)\n}\n\n",
        "@param text The Markdown to parse,\n  as UTF-8.\n@returns The parsed document.\n\n",
        "\\note A parse never fails.\n\n",
    };
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    bool inFence = false;
    std::size_t due = spacing;
    std::size_t next = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        result += line;
        if (line.starts_with("```")) {
            inFence = !inFence;
        } else if (!inFence && line == "\n" && end >= due) {
            result += snippets[next++ % std::size(snippets)];
            due = end + spacing;
        }
        start = end;
    }
    return result;
}

/// The name of a corpus in benchmark labels.
inline const char* corpusName(int which) {
    return which == 0 ? "documentation" : which == 1 ? "answers" : "CommonMark examples";
}

}  // namespace bench
