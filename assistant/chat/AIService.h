// The chat client of one panel: sends a prompt and the selected text to an OpenAI-style
// chat-completions endpoint and publishes the streamed answer as it arrives. Each request takes its
// settings as a value from its caller. Also fetches the list of models an endpoint offers.
//
// Every write of a property emits its change signal, also when the value does not change, in the
// order the stream gives them. Each request has a generation; whatever a request still delivers
// after it was cancelled or replaced is dropped, so a stale fragment or failure never lands. Main
// thread only.
#pragma once

#include "assistant/chat/AIError.h"
#include "assistant/chat/ChatSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

namespace assistant {

/// The model ids an endpoint lists, or why there are none.
using ModelListResult = std::variant<QStringList, RequestFailure>;

class AIService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString responseText READ responseText NOTIFY responseTextChanged)
    Q_PROPERTY(QString reasoningText READ reasoningText NOTIFY reasoningTextChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isReasoning READ isReasoning NOTIFY isReasoningChanged)

public:
    /// Shown when a request is started without an API key.
    static constexpr char kMissingKeyMessage[] = "请先在设置中填写 API Key。";
    /// Error bodies are read up to this many bytes.
    static constexpr qsizetype kMaxErrorBodyBytes = 1024 * 1024;
    /// A longer line of the event stream ends the request with an error.
    static constexpr qsizetype kMaxStreamLineBytes = 4 * 1024 * 1024;
    /// Answer and reasoning texts together (in UTF-16 units) end the request past this length; the
    /// text received up to there stays.
    static constexpr qsizetype kMaxAnswerLength = 8'000'000;
    /// A stream that sends this many bytes in a row without any answer or reasoning text (comments,
    /// empty lines, events without text) ends with an error.
    static constexpr qsizetype kMaxBytesWithoutText = 16 * 1024 * 1024;
    /// Bytes of a body (a stream, a model list) the network layer holds for the client at most; it
    /// reads on as the client takes them, and the server waits meanwhile.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;
    /// A good status whose body is no event stream and carries no answer text fails with the body's
    /// start, up to this many characters, unless the body is a JSON error with a message or no text.
    static constexpr qsizetype kMaxBodyStartLength = 1000;
    /// A turn of the event loop reads at most this much of a stream, so an answer that arrives
    /// faster than it is shown never holds the main thread for long; the rest waits for the next turn.
    static constexpr qint64 kReadChunkBytes = 32 * 1024;

    /// A chat transfer that stalls this long ends as timed out.
    static constexpr int kChatTimeoutMSecs = 30'000;

    /// A longer model list is not read.
    static constexpr qsizetype kMaxModelListBytes = 16 * 1024 * 1024;
    /// A model-list transfer that stalls this long ends as timed out.
    static constexpr int kModelListTimeoutMSecs = 10'000;

    /// Names a request held by holdForSettings().
    using HeldRequest = quint64;

    /// Chat requests go through `session`.
    explicit AIService(QNetworkAccessManager& session, QObject* parent = nullptr);
    AIService(QNetworkAccessManager& session, int timeoutMSecs, QObject* parent = nullptr);
    ~AIService() override;

    const QString& responseText() const { return responseText_; }
    const QString& reasoningText() const { return reasoningText_; }
    bool isLoading() const { return isLoading_; }
    /// True from the first reasoning fragment of a stream until its first answer fragment or its end.
    bool isReasoning() const { return isReasoning_; }
    /// The text to show instead of an answer, or under the answer when keepsPartialAnswer().
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    /// True when the error message ended the request whose answer text (non-empty) is the current
    /// one: an error object in the stream or a broken transfer after some text arrived. That text is
    /// then shown with the error under it.
    bool keepsPartialAnswer() const { return keepsPartialAnswer_; }

    /// Starts a request with `settings` and returns at once. Without an API key only sets the error
    /// message. Otherwise cancels the running request, clears the texts and the error, sets loading
    /// and streams the answer. An empty system prompt sends the user content as the only message.
    /// A body that carries no answer text but is a completion sent whole (the server ignored the
    /// stream switch) gives its message's texts as the answer. Any other good status whose body
    /// carries no answer text and is no event stream (by its type, or by a line that is no part of
    /// one) fails with the body's JSON error message, or else its start, or a sentence when that is
    /// no text; one whose last event breaks off fails with a sentence saying so. A stream of events
    /// without text (keep-alives, data that is no JSON) ends as an empty answer.
    void sendRequest(const ChatSettings& settings, const QString& systemPrompt, const QString& userContent);
    /// For a request whose settings are not known yet (the key is still being read): cancels the
    /// running request, clears the texts and the error and sets loading. The request starts with
    /// sendHeldRequest(); a cancel or another request before that drops it.
    HeldRequest holdForSettings();
    /// Ends the hold with loading off and sends the request as sendRequest() does, unless the held
    /// request was dropped.
    void sendHeldRequest(HeldRequest held, const ChatSettings& settings, const QString& systemPrompt,
                         const QString& userContent);
    /// Ends the hold without sending anything: `message` becomes the error message and loading ends,
    /// unless the held request was dropped.
    void endHeldRequest(HeldRequest held, const QString& message);
    /// Stops the running request silently, keeping the texts and the error message.
    void cancel();

    /// The base URL, without leading or trailing slashes and with one "/v1", followed by `path`,
    /// checked to be an http or https URL.
    static std::variant<QUrl, AIError> endpointURL(const QString& baseURL, const QString& path);

    /// Fetches the ids of the models the endpoint lists: GET "<base>/models" with the key, through
    /// `session` (the program's session, which uses no proxy and must outlive the fetch). The ids
    /// come sorted by their UTF-8 bytes; a body without a "data" array of objects lists none. A
    /// status other than 200 fails as AIError::httpError with the service's message or "Request
    /// failed"; a body that is no JSON fails as a decoding failure, described in the platform's
    /// sentence for data not in the expected format (http::undecodableDescription). The body is read and sorted
    /// off the main thread. `completion` runs once, later, on this thread; when `context` is
    /// destroyed first the transfer is aborted and it never runs.
    static void fetchModels(QNetworkAccessManager& session, const QString& baseURL, const QString& apiKey,
                            QObject* context, std::function<void(const ModelListResult&)> completion);

signals:
    /// The answer text changed. Between two requests it only grows at its end, one fragment per
    /// emission, so a watcher that remembers the length it saw knows the new part; a request's start
    /// clears it.
    void responseTextChanged();
    void reasoningTextChanged();
    void isLoadingChanged();
    void isReasoningChanged();
    void errorMessageChanged();

private:
    struct Request;
    struct Stream;

    bool isCurrent(quint64 generation) const { return generation == generation_; }
    void start(quint64 generation, const Request& request);
    void readAvailable(quint64 generation);
    void finished(quint64 generation);
    void handleLine(quint64 generation, QByteArrayView line);
    /// Appends the texts of one event (or of a completion sent whole); false when that ended the
    /// request (a cap, or a request started by a watcher).
    bool receive(quint64 generation, const QString& reasoning, const QString& content);
    void endStream(quint64 generation);
    /// Why a stream that ended without answer or reasoning text failed, when it did.
    std::optional<AIError> failureWithoutText() const;
    void fail(quint64 generation, const RequestFailure& failure);
    void releaseReply();

    void setResponseText(const QString& value);
    void setReasoningText(const QString& value);
    void appendResponseText(const QString& fragment);
    void appendReasoningText(const QString& fragment);
    void setIsLoading(bool value);
    void setIsReasoning(bool value);
    void setErrorMessage(const std::optional<QString>& value);

    QNetworkAccessManager& session_;
    int timeoutMSecs_ = kChatTimeoutMSecs;

    QString responseText_;
    QString reasoningText_;
    bool isLoading_ = false;
    bool isReasoning_ = false;
    std::optional<QString> errorMessage_;
    bool keepsPartialAnswer_ = false;

    quint64 generation_ = 0;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<Stream> stream_;
};

}  // namespace assistant
