// A preset prompt of the prompt list, its stored JSON form, and the built-in prompts.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace assistant {

struct CustomPrompt {
    QUuid id;
    /// A short label before the title; the built-in prompts use one emoji.
    QString icon;
    QString title;
    /// The instruction. Where it contains "{{text}}", the selected text goes there instead of being
    /// sent as a message of its own.
    QString systemPrompt;

    friend bool operator==(const CustomPrompt&, const CustomPrompt&) = default;

    /// A prompt with a new random id.
    static CustomPrompt make(QString icon, QString title, QString systemPrompt);

    /// The five built-in prompts (解释, 总结, 翻译为中文, 润色, 续写). Made once per process, so their
    /// ids stay the same for the whole run and differ from run to run.
    static const QList<CustomPrompt>& defaults();

    /// A compact JSON array of {"id","icon","title","systemPrompt"} objects in list order, ids as
    /// upper-case UUID text.
    static QByteArray encodeList(const QList<CustomPrompt>& prompts);
    /// Nothing when the bytes are not such an array: not JSON, not an array, or any element lacking
    /// a key, holding a non-string or carrying an id that is no UUID. Extra keys are ignored.
    static std::optional<QList<CustomPrompt>> decodeList(const QByteArray& json);
};

}  // namespace assistant
