#pragma once

#include "mainwindow/RoomPage.h"
#include "ui/page/BaseWidget.h"

#include <QString>

namespace test {

/// The chat page, as far as the navigator cares: a room page of character "A1" with no call.
class ChatPageStandIn : public lumiaro::BaseWidget, public lumiaro::RoomPage {
public:
    using BaseWidget::BaseWidget;
    PageId pageId() const override { return PageId::BotChatPage; }
    QWidget* pageWidget() override { return this; }
    QString roomAgentId() const override { return QStringLiteral("A1"); }
    void stopVoiceCall() override {}
    bool isCallActive() const override { return false; }
};

}
