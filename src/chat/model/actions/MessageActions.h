#pragma once

#include "chat/model/PendingImage.h"
#include "net/WireFwd.h"
#include "ui/files/UploadLimit.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class NyoPbRequest;

namespace lumiaro {

class MessageListModel;

/// What the user does to messages of the list: rates the character's replies, deletes messages and
/// uploads a picture to send. Each change shows at once and is undone when the server refuses it.
/// GUI thread.
///
/// Its state stands for the view model's m_pendingImages and m_uploading.
class MessageActions : public QObject {
    Q_OBJECT

public:
    /// What the actions need of the room they belong to.
    class Room {
    public:
        virtual ~Room() = default;
        virtual QString chatRoomId() const = 0;
        virtual QString agentId() const = 0;
    };

    /// The hover menu's rating actions.
    enum class Rating : int { Like = 1, Dislike = 2 };
    /// Values of `ChatMessage::feedbackRating`.
    static constexpr int kNoRating = 0;
    static constexpr int kLiked = 4;
    static constexpr int kDisliked = 1;
    static constexpr qint64 kLargestPicture = kUploadLimitBytes;

    using Done = std::function<void()>;
    using Failed = std::function<void(int code, const QString& message)>;

    /// `room` and `model` outlive the actions; `request` is its owner's, and may be null.
    MessageActions(Room& room, MessageListModel& model, NyoPbRequest* request,
                   QObject* parent = nullptr);

    /// Likes or dislikes a reply of the character, or takes the rating back. False when refused.
    bool toggleFeedback(qint64 elementMsgId, int action);
    /// Sends the reasons of a dislike. Named by element id, since the list may move while the
    /// user picks the reasons.
    void submitFeedbackDetail(qint64 elementMsgId, const QStringList& reasons, const QString& text);
    /// Deletes the messages of `rows` as they stand now. A row that exists only here goes at once;
    /// the others go when the server confirms. `onSuccess` and `onError` run only while `context`
    /// lives; a refusal reaches `onError` with the server's code.
    void deleteMessagesByRows(const QList<int>& rows, QObject* context, Done onSuccess,
                              Failed onError);
    /// The same for the rows that hold these element ids now, for a caller that asked the user
    /// first: ids stay true while the list moves.
    void deleteMessagesByElementIds(const QList<qint64>& elementMsgIds, QObject* context,
                                    Done onSuccess, Failed onError);
    /// Uploads a picture of at most 10 MB to send next. True when an upload started; one that
    /// started ends in `pendingImagesChanged` or in `imageUploadFailed`.
    bool uploadImage(const QString& filePath);
    void clearPendingImages();
    /// Writes a rating into the row of `elementMsgId`, when there is one.
    void setFeedbackRating(qint64 elementMsgId, int rating);

    /// At most one: a new upload replaces the picture waiting.
    const QList<PendingImage>& pendingImages() const { return m_pendingImages; }
    bool uploading() const { return m_uploading; }

signals:
    void feedbackUpdated(qlonglong elementMsgId, int newRating);
    void feedbackRolledBack(qlonglong elementMsgId, int oldRating);
    void pendingImagesChanged();
    /// The upload of `filePath` that `uploadImage` started will not go: the pictures waiting are
    /// as they were before it. It may come before `uploadImage` returns.
    void imageUploadFailed(const QString& filePath);

private:
    struct Callbacks {
        QPointer<QObject> context;
        Done onSuccess;
        Failed onError;
        void succeed() const;
        void fail(int code, const QString& message) const;
    };

    /// The server's answer to the rating change `serial` of the message.
    void onFeedbackAnswered(qint64 elementMsgId, quint64 serial, int rating, bool accepted);
    void onDeleteConfirmed(const QList<qint64>& elementIds);
    void onUploadReply(const nexo::qz::e_connect_server::Reply& reply, const QString& filePath,
                       qsizetype bytes);
    void finishUpload(const QString& url, const QString& filePath);
    void failUpload(const QString& filePath, const QString& text);
    void notice(const QString& text);

    Room& m_room;
    MessageListModel& m_model;
    NyoPbRequest* m_request;
    QList<PendingImage> m_pendingImages;
    bool m_uploading = false;
    /// The rating changes of a message still unanswered: the newest one's number, and the rating
    /// the server last took, which a refusal of the newest brings back.
    struct FeedbackInFlight {
        quint64 newest = 0;
        int confirmed = 0;
    };
    QHash<qint64, FeedbackInFlight> m_feedbackInFlight;
    quint64 m_feedbackSerial = 0;
};

} // namespace lumiaro
