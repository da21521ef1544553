#pragma once

#include "ui/page/BaseWidget.h"

class WindowControlWidget;

namespace lumiaro {

class PageBackgroundWidget;

/// The frame of the character's room: the character's home picture over the whole page and the
/// window buttons. The chat itself is drawn over it by the chat page.
class RoomFramePage : public BaseWidget {
    Q_OBJECT
public:
    /// `background` is a web address, a file or a resource; empty for the built-in picture.
    /// Tells the server that the user's session in the room began.
    RoomFramePage(const QString& agentId, const QString& roomId, const QString& background,
                  QWidget* parent = nullptr);

    PageId pageId() const override { return PageId::BotChatPage; }
    ReportParams extraParams() const override;
    const QString& agentId() const { return m_agentId; }
    PageBackgroundWidget* background() const { return m_background; }

    void onHostWindowStateChanged() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_agentId;
    PageBackgroundWidget* m_background;
    WindowControlWidget* m_windowButtons;
};

}
