#include "chat/mainpage/SendSection.h"

#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/InputDraft.h"
#include "chat/mainpage/PicturePicker.h"
#include "chat/mainpage/RoomSendTarget.h"
#include "chat/mainpage/SendController.h"
#include "chat/model/room/ChatRoomViewModel.h"

namespace lumiaro::chatpage {

SendSection::SendSection(QWidget* page, ChatInputWidget* input, ChatRoomViewModel* room)
    : QObject(page)
    , m_draft(std::make_unique<InputDraft>(input))
    , m_target(std::make_unique<RoomSendTarget>(room))
    , m_sender(new SendController(m_draft.get(), m_target.get(), this))
{
    m_picker = new PicturePicker(
        page, {.isUploading = [room] { return room->uploading(); },
               .upload = [room](const QString& path) { return room->uploadImage(path); },
               .attach = [this](const QString& path) { m_draft->attachPicture(path); }});
    if (!input)
        return;
    connect(input, &ChatInputWidget::uploadImageRequested, m_picker, &PicturePicker::pick);
    connect(input, &ChatInputWidget::imagePreviewRemoved, room,
            &ChatRoomViewModel::clearPendingImages);
}

SendSection::~SendSection() = default;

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
