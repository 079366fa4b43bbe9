/*
 * Death tests: fatalError writes its message at the very start of stderr and aborts, and the
 * conversion error names both the node kind and the target type.
 */
#include "Markdown/Base/Markup.h"
#include "Markdown/Infrastructure/FatalError.h"

#include <gtest/gtest.h>

namespace markdown {
namespace {

TEST(FatalErrorDeathTest, WritesTheMessageAndAborts) {
    EXPECT_DEATH(fatalError("something broke"), "^something broke\n");
}

TEST(FatalErrorDeathTest, ConcreteConversionErrorNamesTheDataAndTheType) {
    const RawMarkupRef document = RawMarkup::create(RawMarkupData::withoutPayload(MarkupKind::document));
    EXPECT_DEATH(concreteConversionError(*document, "Heading"), "Can't wrap a document in a Heading");
}

}  // namespace
}  // namespace markdown
