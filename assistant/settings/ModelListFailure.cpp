/*
 * Gives each failure kind its user-facing text. HTTP failures join the code and the message, and
 * settings problems take openai::problemDescription's sentence.
 */
#include "assistant/settings/ModelListFailure.h"

namespace assistant {

QString ModelListFailure::localizedDescription() const {
    switch (kind_) {
        case Kind::httpStatus:
            return QStringLiteral("HTTP ") + QString::number(statusCode_) + QStringLiteral(": ") + message_;
        case Kind::settingsProblem: return openai::problemDescription(problem_);
        // The cap in this text is written out, not taken from kMaxListBytes.
        case Kind::tooLarge: return QString::fromUtf8("模型列表超过 16 MiB 的上限，未能读取。");
        case Kind::transport:
        case Kind::decoding:
        case Kind::cancelled: return message_;
    }
    // Reached only by a kind value outside the enumerators.
    return {};
}

}  // namespace assistant
