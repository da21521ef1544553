#include "mainwindow/RoomFramePage.h"

#include "mainwindow/PageBackgroundWidget.h"
#include "net/TimingReport.h"
#include "proto/push_common.pb.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/style/DesignScale.h"

namespace lumiaro {
namespace {

constexpr QSize kWindowButtonsSize{190, 62};
constexpr int kWindowButtonsRight = 18;
constexpr int kWindowButtonsTop = 13;

}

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
    connect(m_windowButtons, &WindowControlWidget::minimizeRequested, this,
            [this] { handleMinimizeButton(); });
    connect(m_windowButtons, &WindowControlWidget::maximizeRequested, this,
            [this] { handleMaximizeButton(); });
    connect(m_windowButtons, &WindowControlWidget::closeRequested, this,
            [this] { handleCloseButton(); });
    layoutWindowButtons();
    TimingReport::report(agentId, roomId, nexo::qz::common::REPORT_SCENE_APP_START, {});
}

ReportParams RoomFramePage::extraParams() const
{
    return {{"bot_id", m_agentId.toStdString()}};
}

void RoomFramePage::onHostWindowStateChanged()
{
    m_windowButtons->setMaximizedState(window()->isMaximized());
}

void RoomFramePage::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    layoutWindowButtons();
}

void RoomFramePage::layoutWindowButtons()
{
    const DesignScale::Scaler px(this);
    const QSize size = px(kWindowButtonsSize);
    m_windowButtons->setGeometry(width() - px(kWindowButtonsRight) - size.width(),
                                 px(kWindowButtonsTop), size.width(), size.height());
    m_windowButtons->raise();
}

}
