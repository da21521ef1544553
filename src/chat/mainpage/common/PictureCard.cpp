/*
 * Keeps a card at its scaled design size, lays one picture behind its children and filters the
 * events of its buttons. showBackground loads from the path given at construction and scales to
 * the card's present size, so after a change of scale fitSize has to run before it. The filter
 * acts only for buttons on which the card was installed as event filter.
 */
#include "chat/mainpage/common/PictureCard.h"

#include "chat/mainpage/common/CardButton.h"
#include "core/log/Log.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"

#include <QEvent>
#include <QLabel>

namespace lumiaro {

PictureCard::PictureCard(const QString& objectName, QSize designSize, QString background,
                         const char* logTag, QWidget* parent)
    : QWidget(parent)
    , m_designSize(designSize)
    , m_background(std::move(background))
    , m_logTag(logTag)
{
    setObjectName(objectName);
    fitSize();
}

void PictureCard::fitSize()
{
    setFixedSize(DesignScale::Scaler(this)(m_designSize));
}

QLabel* PictureCard::makeBackground()
{
    m_backgroundLabel = new QLabel(this);
    m_backgroundLabel->setObjectName(QStringLiteral("backgroundLabel"));
    m_backgroundLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_backgroundLabel->lower();
    return m_backgroundLabel;
}

void PictureCard::showBackground()
{
    if (!m_backgroundLabel)
        makeBackground();
    const QPixmap picture = uiutils::LegacyImageLoader::loadLocalCached(m_background);
    if (picture.isNull()) {
        writeLog(LogWarning, m_logTag, "背景图加载失败: %s", qUtf8Printable(m_background));
        // The old picture goes, so a failed load shows an empty background.
        m_backgroundLabel->clear();
        return;
    }
    m_backgroundLabel->setGeometry(rect());
    m_backgroundLabel->setScaledContents(false);
    m_backgroundLabel->setPixmap(HiDpiIcon::ScaleToLogical(picture, width(), height(),
                                                           m_backgroundLabel->devicePixelRatioF()));
    m_backgroundLabel->show();
    m_backgroundLabel->lower();
}

bool PictureCard::eventFilter(QObject* watched, QEvent* event)
{
    // Null for anything that is not a CardButton; such events go straight to the base filter.
    auto* button = qobject_cast<CardButton*>(watched);
    // A double click on a game or a skill is one click: its second press would launch the game
    // or run the skill again.
    if (button && event->type() == QEvent::MouseButtonDblClick)
        return true;
    // Enter and Leave are observed, not consumed, so the button's own hover handling still gets
    // them unless the base filter stops them.
    if (button && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        button->showPicture(event->type() == QEvent::Enter);
    return QWidget::eventFilter(watched, event);
}

}
