// The examples of the CommonMark/GFM example text shipped with cmark-gfm, with tabs restored.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace markdown {

struct Example {
    int number;
    int line;
    std::string markdown;
};

inline std::vector<Example> commonMarkExamples() {
    std::vector<Example> examples;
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
    int lineNumber = 0;
    const std::string fence = "````````````````````````````````";
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (line.rfind(fence + " example", 0) != 0) {
            continue;
        }
        Example example{static_cast<int>(examples.size()) + 1, lineNumber, {}};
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
