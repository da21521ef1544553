#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace lumiaro {
class ChatInputWidget;
class ChatRoomViewModel;
}

namespace lumiaro::chatpage {

class InputDraft;
class PicturePicker;
class RoomSendTarget;
class SendController;

/// What the chat page's input sends to its room: the draft in the input, the room as the target,
/// the controller that sends and keeps the send button's state, and the picture button's picker,
/// which sends a picture up and attaches it to the draft. A picture whose upload fails leaves the
/// input again, and one that went up after it had left the input does not wait for the next
/// message, so that the input shows the picture the next message carries.
class SendSection : public QObject {
    Q_OBJECT

public:
    /// Sends what `input` holds to `room`, which must outlive it; `page` parents the picker's
    /// dialog and notices.
    SendSection(QWidget* page, ChatInputWidget* input, ChatRoomViewModel* room);
    ~SendSection() override;

    /// Sends `text` with the pictures that wait for it.
    void send(const QString& text);
    /// Empties the input, as a sent message does.
    void clearDraft();
    void updateSendButtonState();
    /// The same for the input's text changing to `text`.
    void updateSendButtonState(const QString& text);
    /// Runs `changed` as the room's connection comes and goes, while `context` lives.
    void followConnection(QObject* context, std::function<void()> changed) const;
    PicturePicker* picker() const { return m_picker; }

private:
    void attachWhileItGoes(const QString& path);
    void withdrawFailedPicture(const QString& path);
    void dropUnshownPicture();

    QPointer<ChatRoomViewModel> m_room;
    std::unique_ptr<InputDraft> m_draft;
    std::unique_ptr<RoomSendTarget> m_target;
    SendController* m_sender = nullptr;
    PicturePicker* m_picker = nullptr;
};

}
