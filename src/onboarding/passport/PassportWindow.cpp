/*
 * Hosts the passport card on a stretched background and passes its `passportFinished` on. The
 * constructor offers the server's name as a default nickname for two user types, and each resize
 * places the card and the tip below it by one design scale. The background is decoded on a worker
 * and taken at the first paint.
 */
#include "onboarding/passport/PassportWindow.h"

#include "net/UserSession.h"
#include "onboarding/passport/PassportInfoWidget.h"
#include "proto/e_common.pb.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/page/PageBackgroundWidget.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DesignScale.h"
#include "ui/style/StyleSheet.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QtConcurrentRun>

#include <utility>

namespace {

constexpr QPoint kCardAt{385, 159};
constexpr QSize kCardSize{1084, 700};
constexpr int kTipLeft = 545;
constexpr int kTipGap = 6;
constexpr QSize kTipSize{830, 126};
constexpr int kTipFadeMs = 1000;

/// The user types whose server name is a good first guess at a nickname.
bool namesTheUser(int userIdType)
{
    return userIdType == nexo::qz::common::USER_ID_TYPE_PX
           || userIdType == nexo::qz::common::USER_ID_TYPE_YQ;
}

}

PassportWindow::PassportWindow(QWidget* parent)
    : BaseWidget(parent)
    , m_card(new PassportInfoWidget(contentArea(), PassportFromOnboarding))
    , m_bottomTip(new QLabel(contentArea()))
    , m_backgroundDecoding(QtConcurrent::run([] {
        return lumiaro::readImageFile(QStringLiteral(":/Lumiaro/resources/bg_bot_selection.jpg"));
    }))
{
    const UserSession::UserInfo user = UserSession::instance().userInfo();
    if (namesTheUser(user.user_id_type()))
        m_card->setDefaultNickname(QString::fromStdString(user.name()));
    connect(m_card, &PassportInfoWidget::passportFinished, this, &PassportWindow::passportFinished);

    // Room for a tip under the card; it carries no picture.
    m_bottomTip->setObjectName("passportBottomTip");
    m_bottomTip->setAlignment(Qt::AlignCenter);
    m_bottomTip->setStyleSheet(StyleSheet::clear("QLabel#passportBottomTip"));
    auto* fade = new QGraphicsOpacityEffect(m_bottomTip);
    // Starts transparent; showEvent() fades it in from whatever opacity it has then.
    fade->setOpacity(0);
    m_bottomTip->setGraphicsEffect(fade);
    relayout();
}

void PassportWindow::relayout()
{
    // The content area is the parent of card and tip, so it has to fill the page for their
    // coordinates to hold.
    contentArea()->setGeometry(rect());
    const DesignScale::Scaler px(this);
    m_card->setGeometry(QRect(QPoint(px(kCardAt.x()), px(kCardAt.y())), px(kCardSize)));
    // At scale 1 the tip starts at 159 + 700 + 6 = 865.
    m_bottomTip->setGeometry(px(kTipLeft), px(kCardAt.y()) + px(kCardSize.height()) + px(kTipGap),
                             px(kTipSize.width()), px(kTipSize.height()));
}

void PassportWindow::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    relayout();
}

void PassportWindow::showEvent(QShowEvent* event)
{
    BaseWidget::showEvent(event);
    // The cast relies on the effect the constructor installed.
    auto* fade = static_cast<QGraphicsOpacityEffect*>(m_bottomTip->graphicsEffect());
    lumiaro::fadeOpacity(fade, fade->opacity(), 1.0, kTipFadeMs, QEasingCurve::OutCubic);
}

void PassportWindow::paintEvent(QPaintEvent*)
{
    // Waits if the decoding is unfinished; the exchange then invalidates the future, so later
    // paints reuse m_background.
    if (m_backgroundDecoding.isValid())
        m_background = QPixmap::fromImage(std::exchange(m_backgroundDecoding, {}).result());
    paintStretched(this, m_background, m_scaledBackground);
}
