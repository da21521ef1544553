/*
 * Lays a background picture under the page, keeps the window buttons on it, and reports the start
 * of the room once, from the constructor. The geometry set there is only a first one: each resize
 * stretches the background over the page again and then places the buttons anew.
 */
#include "mainwindow/RoomFramePage.h"

#include "mainwindow/PageBackgroundWidget.h"
#include "net/TimingReport.h"
#include "proto/push_common.pb.h"
#include "ui/strips/WindowControlWidget.h"

namespace lumiaro {

RoomFramePage::RoomFramePage(const QString& agentId, const QString& roomId,
                             const QString& background, QWidget* parent)
    : BaseWidget(parent)
    , m_agentId(agentId)
    , m_background(new PageBackgroundWidget(this))
    , m_windowButtons(new WindowControlWidget(this))
{
    m_background->setGeometry(rect());
    m_background->lower();
    m_background->setBackgroundImage(background);
    takeWindowButtons(m_windowButtons);
    TimingReport::report(agentId, roomId, nexo::qz::common::REPORT_SCENE_APP_START, {});
}

ReportParams RoomFramePage::extraParams() const
{
    return {{"bot_id", m_agentId.toStdString()}};
}

void RoomFramePage::onHostWindowStateChanged()
{
    // The maximized state belongs to the top-level window, so it is read from there and not from
    // this page.
    m_windowButtons->setMaximizedState(window()->isMaximized());
}

void RoomFramePage::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    placeWindowButtons(m_windowButtons);
}

}
