// The examples of the CommonMark/GFM example text shipped with Debian's cmark-gfm package.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace markdown {

struct CommonMarkExample {
    int number;
    /// Line of the example's opening fence in the example text.
    int line;
    /// The heading of the section the example stands in ("Tabs", "Links", ...).
    std::string section;
    std::string markdown;
};

/// Every example, in order; empty when the package's text is missing.
inline std::vector<CommonMarkExample> commonMarkExamples() {
    std::vector<CommonMarkExample> examples;
    FILE* pipe = popen("gzip -dc /usr/share/doc/cmark-gfm/spec.txt.gz", "r");
    if (!pipe) {
        return examples;
    }
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, n);
    }
    pclose(pipe);
    std::istringstream lines(text);
    std::string line;
    std::string section;
    int lineNumber = 0;
    const std::string fence = "````````````````````````````````";
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (line.rfind("#", 0) == 0) {
            section = line.substr(line.find_first_not_of("# "));
        }
        if (line.rfind(fence + " example", 0) != 0) {
            continue;
        }
        CommonMarkExample example{static_cast<int>(examples.size()) + 1, lineNumber, section, {}};
        while (std::getline(lines, line) && line != ".") {
            ++lineNumber;
            example.markdown += line + "\n";
        }
        ++lineNumber;
        while (std::getline(lines, line) && line.rfind(fence, 0) != 0) {
            ++lineNumber;
        }
        ++lineNumber;
        // The example text shows tabs as arrows.
        for (std::size_t at; (at = example.markdown.find("\u2192")) != std::string::npos;) {
            example.markdown.replace(at, 3, "\t");
        }
        examples.push_back(std::move(example));
    }
    return examples;
}

}  // namespace markdown
