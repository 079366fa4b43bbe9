// A section of an answer as chat models write it, for tests and benchmarks that need a realistic one.
#pragma once

#include <string>

namespace testsupport {

/// A heading, a short paragraph with inline styles and a link, numbered steps with nested bullets,
/// code, a quote, a table and a closing paragraph.
inline std::string answerSection() {
    return "### 1. Check the **configuration**\n\n"
           "Make sure `apiBaseURL` ends with `/v1`, otherwise *every* request goes to the wrong path. See "
           "[the docs](https://example.test/docs) for the details of the endpoint.\n\n"
           "1. Open the settings\n2. Paste the key\n   - it is stored in the keyring\n   - never on disk\n"
           "3. Pick a model\n\n"
           "```python\nimport json\n\ndef load(path):\n    with open(path) as f:\n        return json.load(f)\n```\n\n"
           "> Tip: you can *pin* the panel so that it stays open.\n\n"
           "| Step | Time |\n|---|---|\n| parse | 2 ms |\n| render | 5 ms |\n\n"
           "That's it -- let me know if it works, or paste the error message and we will go on from there.\n\n";
}

}  // namespace testsupport
