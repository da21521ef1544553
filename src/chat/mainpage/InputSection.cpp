#include "chat/mainpage/InputSection.h"

#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/ChatPageLayout.h"
#include "chat/mainpage/LayoutTrace.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"

#include <QLabel>
#include <QPixmap>

namespace lumiaro::chatpage {

InputSection::InputSection(QWidget* page, ChatRoomViewModel& room,
                           const std::function<void(ChatInputWidget*)>& bind)
    : QObject(page)
    , m_page(page)
    , m_input(new ChatInputWidget(room.playStatus(), room.callVolume(), room.globalVolume(), page))
{
    m_input->setObjectName("mainChatInput");
    const DesignScale::Scaler px(page);
    m_input->setFixedSize(px(design::kInputWidth), px(design::kInputHeight));
    m_input->setPlaceholderTexts(QString::fromUtf8(kPlaceholder), QString::fromUtf8(kPlaceholder));
    m_input->setInputType(ChatInputWidget::InputType::Text);
    m_input->relayout();
    bind(m_input);

    m_aiTag = new QLabel(page);
    m_aiTag->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_aiTag->show();

    connect(m_input, &ChatInputWidget::uploadAttachRequested, this,
            [this] { ToastWidget::show(m_page, QStringLiteral("功能准备中，敬请期待")); });
    m_input->raise();
    m_aiTag->raise();
}

QList<QWidget*> InputSection::widgets() const
{
    return {m_input, m_aiTag};
}

void InputSection::placeOnPage(const LayoutTrace& trace)
{
    const double scale = DesignScale::scale(m_page);
    const ChatPageGeometry geometry = chatPageGeometry(m_page->size(), scale);
    place(geometry);
    trace.inputPlaced(scale, geometry.input);
}

void InputSection::place(const ChatPageGeometry& geometry)
{
    if (m_input->size() != geometry.input.size())
        m_input->setFixedSize(geometry.input.size());
    m_input->move(geometry.input.topLeft());
    m_input->raise();

    static const QPixmap source(QString::fromUtf8(kAiTagPicture));
    const double ratio = m_aiTag->devicePixelRatioF();
    const QSize tag = geometry.aiTag.size();
    QPixmap scaled = source.scaled(DesignScale::roundAway(tag.width() * ratio),
                                   DesignScale::roundAway(tag.height() * ratio),
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    m_aiTag->setPixmap(scaled);
    m_aiTag->setFixedSize(tag);
    m_aiTag->move(geometry.aiTag.topLeft());
    m_aiTag->raise();
}

}
