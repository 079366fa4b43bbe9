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

/// `piece` repeated until the text holds at least `bytes`.
inline std::string repeatedTo(const std::string& piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        text += piece;
    }
    return text;
}

/// A chat answer in Chinese, with Japanese and Korean lines, as often as `bytes` hold: prose with
/// emphasis, code and links, numbered steps, nested bullets, a quote and a fenced block.
inline std::string cjkAnswerCorpus(std::size_t bytes) {
    const std::string answer =
        "\xe5\xbd\x93\xe7\x84\xb6\xef\xbc\x81\xe4\xb8\x8b\xe9\x9d\xa2\xe6\x98\xaf"
        "\xe8\xa7\xa3\xe5\x86\xb3\xe6\x96\xb9\xe6\xb3\x95\xe3\x80\x82\n\n"
        "### 1. \xe6\xa3\x80\xe6\x9f\xa5**\xe9\x85\x8d\xe7\xbd\xae**\n\n"
        "\xe8\xaf\xb7\xe7\xa1\xae\xe8\xae\xa4 `apiBaseURL` \xe4\xbb\xa5 `/v1` \xe7\xbb\x93"
        "\xe5\xb0\xbe\xef\xbc\x8c\xe5\x90\xa6\xe5\x88\x99\xe8\xaf\xb7\xe6\xb1\x82\xe4\xbc\x9a"
        "\xe5\x8f\x91\xe5\x88\xb0*\xe9\x94\x99\xe8\xaf\xaf*\xe7\x9a\x84\xe8\xb7\xaf\xe5\xbe\x84"
        "\xe3\x80\x82\xe8\xaf\xa6\xe8\xa7\x81[\xe6\x96\x87\xe6\xa1\xa3](https://example.test/docs)"
        "\xe3\x80\x82\n\n"
        "1. \xe6\x89\x93\xe5\xbc\x80\xe8\xae\xbe\xe7\xbd\xae\xef\xbc\x88\xe8\x8f\x9c\xe5\x8d\x95"
        "\xe6\xa0\x8f\xef\xbc\x89\n"
        "2. \xe7\xb2\x98\xe8\xb4\xb4\xe5\xaf\x86\xe9\x92\xa5\n"
        "   - \xe4\xbf\x9d\xe5\xad\x98\xe5\x9c\xa8\xe9\x92\xa5\xe5\x8c\x99\xe4\xb8\xb2\xe4\xb8\xad\n"
        "   - \xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf\xe3\x81\xab\xe3\x81\xaf"
        "\xe4\xbf\x9d\xe5\xad\x98\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93\n"
        "3. \xeb\xaa\xa8\xeb\x8d\xb8\xec\x9d\x84 \xec\x84\xa0\xed\x83\x9d\xed\x95\x98\xec\x84\xb8"
        "\xec\x9a\x94\n\n"
        "```python\n# \xe8\xaf\xbb\xe5\x8f\x96\xe9\x85\x8d\xe7\xbd\xae\nimport json\n```\n\n"
        "> \xe6\x8f\x90\xe7\xa4\xba\xef\xbc\x9a\xe5\x8f\xaf\xe4\xbb\xa5*\xe5\x9b\xba\xe5\xae\x9a*"
        "\xe9\x9d\xa2\xe6\x9d\xbf\xe3\x80\x82\xec\x84\xa4\xec\xa0\x95\xec\x9d\x80 **\xec\xa6\x89\xec\x8b\x9c**"
        " \xec\xa0\x80\xec\x9e\xa5\xeb\x90\xa9\xeb\x8b\x88\xeb\x8b\xa4.\n\n"
        "\xe5\xb0\xb1\xe8\xbf\x99\xe4\xba\x9b\xe2\x80\x94\xe2\x80\x94\xe2\x80\x9c\xe6\x9c\x89"
        "\xe9\x97\xae\xe9\xa2\x98\xe5\x86\x8d\xe9\x97\xae\xe2\x80\x9d\xe2\x80\xa6\n\n";
    return repeatedTo(answer, bytes);
}

/// Tables as answers hold them, as often as `bytes` hold: aligned columns of names, code, numbers
/// and Chinese, Japanese and Korean prose with emphasis, one after another with a line between.
inline std::string tableCorpus(std::size_t bytes) {
    const std::string table =
        "| \xe5\x90\x8d\xe7\xa7\xb0 | Type | \xe8\xaf\xb4\xe6\x98\x8e | Time |\n"
        "|:-----|:----:|------|-----:|\n"
        "| `parse` | int | \xe8\xa7\xa3\xe6\x9e\x90**\xe6\x96\x87\xe6\x9c\xac**\xe5\xb9\xb6"
        "\xe8\xbf\x94\xe5\x9b\x9e\xe6\xa0\x91 | 2 ms |\n"
        "| `render` | void | \xe6\x8f\x8f\xe7\x94\xbb *\xe4\xb8\x80\xe4\xb8\xaa*\xe5\x9d\x97 | 5 ms |\n"
        "| `format` | string | \xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88\xe3\x82\x92"
        "\xe6\x9b\xb8\xe3\x81\x8f | 3 ms |\n"
        "| `edit` | Document | \xed\x8a\xb8\xeb\xa6\xac\xeb\xa5\xbc **\xeb\xb3\xb5\xec\x82\xac** "
        "\xed\x95\xa9\xeb\x8b\x88\xeb\x8b\xa4 | 1 ms |\n"
        "| [docs](https://example.test/docs) | link | The *whole* answer, as text | 12 ms |\n\n";
    return repeatedTo(table, bytes);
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
