#include "chat/mainpage/SendSection.h"

#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/InputDraft.h"
#include "chat/mainpage/PicturePicker.h"
#include "chat/mainpage/RoomSendTarget.h"
#include "chat/mainpage/SendController.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "core/log/Log.h"

#include <algorithm>

namespace lumiaro::chatpage {

namespace {

constexpr char kTag[] = "ChatMainPage";

}

SendSection::SendSection(QWidget* page, ChatInputWidget* input, ChatRoomViewModel* room)
    : QObject(page)
    , m_room(room)
    , m_draft(std::make_unique<InputDraft>(input))
    , m_target(std::make_unique<RoomSendTarget>(room))
    , m_sender(new SendController(m_draft.get(), m_target.get(), this))
{
    m_picker = new PicturePicker(
        page, {.isUploading = [room] { return room->uploading(); },
               .upload = [room](const QString& path) { return room->uploadImage(path); },
               .attach = [this](const QString& path) { attachWhileItGoes(path); }});
    connect(room, &ChatRoomViewModel::imageUploadFailed, this, &SendSection::withdrawFailedPicture);
    if (!input)
        return;
    connect(input, &ChatInputWidget::uploadImageRequested, m_picker, &PicturePicker::pick);
    connect(input, &ChatInputWidget::imagePreviewRemoved, room,
            &ChatRoomViewModel::clearPendingImages);
    connect(room, &ChatRoomViewModel::pendingImagesChanged, this, &SendSection::dropUnshownPicture);
}

SendSection::~SendSection() = default;

void SendSection::attachWhileItGoes(const QString& path)
{
    // An upload can fail before the room's call returns; that picture is not shown at all.
    if (!m_room)
        return;
    const bool waiting =
        std::ranges::any_of(m_room->pendingImages(),
                            [&path](const PendingImage& image) { return image.localPath == path; });
    if (m_room->uploading() || waiting)
        m_draft->attachPicture(path);
}

void SendSection::withdrawFailedPicture(const QString& path)
{
    // The user may have removed or sent the picture while it went up; then nothing is shown.
    if (!m_room || m_draft->attachedPicture() != path)
        return;
    const QList<PendingImage>& pending = m_room->pendingImages();
    if (pending.isEmpty()) {
        m_draft->detachPicture();
        return;
    }
    // The picture uploaded before it still goes with the next message, so the input shows it
    // again; one the input can no longer show goes no more than the failed one.
    if (!m_draft->attachPicture(pending.last().localPath))
        m_room->clearPendingImages();
}

void SendSection::dropUnshownPicture()
{
    // The user removed the picture or sent the message while it went up, or the input could not
    // show it: kept, it would go unseen with the next message.
    if (!m_room || m_room->uploading())
        return;
    const QList<PendingImage>& pending = m_room->pendingImages();
    if (pending.isEmpty() || m_draft->attachedPicture() == pending.last().localPath)
        return;
    writeLog(LogInfo, kTag, "pending image dropped, no longer in the input: localPath=%s",
             qUtf8Printable(pending.last().localPath));
    m_room->clearPendingImages();
}

void SendSection::send(const QString& text)
{
    m_sender->send({text, m_target->pendingImageUrls()});
}

void SendSection::clearDraft()
{
    m_draft->clearDraft();
}

void SendSection::updateSendButtonState()
{
    m_sender->updateSendButtonState();
}

void SendSection::updateSendButtonState(const QString& text)
{
    m_sender->updateSendButtonState(text);
}

void SendSection::followConnection(QObject* context, std::function<void()> changed) const
{
    m_target->followConnection(context, std::move(changed));
}

}
