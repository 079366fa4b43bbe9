// Parses the text under the options of the first byte and prints it back as Markdown; the printed
// text, parsed and printed again, must come out the same: format(parse(format(parse(x)))) ==
// format(parse(x)). ZARVO_FUZZ_FORMAT_IDEMPOTENCE=0 in the environment turns that comparison off
// and leaves only the crash checks.
#include "Markdown/Markdown.h"
#include "fuzz/FuzzInput.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool idempotenceChecked = true;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* setting = std::getenv("ZARVO_FUZZ_FORMAT_IDEMPOTENCE");
    idempotenceChecked = setting == nullptr || std::string_view(setting) != "0";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput input(data, size);
    const std::string once = markdown::Document::parsing(input.text, std::nullopt, input.parseOptions()).format();
    const std::string twice = markdown::Document::parsing(once, std::nullopt, input.parseOptions()).format();
    if (idempotenceChecked && twice != once) {
        fuzz::fail("formatting is not idempotent:\n--- once\n" + once + "\n--- twice\n" + twice + "\n---");
    }
    return 0;
}
