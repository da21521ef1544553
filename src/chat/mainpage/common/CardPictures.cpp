/*
 * Handles card pictures as free functions over plain labels and push buttons. The state lives in
 * the widgets: the icon is found by its object name and the pictures by the button's dynamic
 * properties, so addIcon and loadPictures have to come before a hover can change anything.
 * loadPictures fills the properties from its callbacks, and followPointer picks one of them
 * through showButtonIcon. A background is instead fetched and shown within a single call.
 */
#include "chat/mainpage/common/CardPictures.h"

#include "chat/mainpage/common/MainPageStyle.h"
#include "core/log/Log.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/LegacyImageLoader.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace lumiaro::cardpictures {

QLabel* makeBackground(QWidget* card)
{
    auto* background = new QLabel(card);
    background->setObjectName(QStringLiteral("backgroundLabel"));
    background->setAttribute(Qt::WA_TransparentForMouseEvents);
    background->lower();
    return background;
}

void showBackground(QLabel* background, const QString& path, const char* logTag)
{
    const QPixmap picture = uiutils::LegacyImageLoader::loadLocalCached(path);
    if (picture.isNull()) {
        writeLog(LogWarning, logTag, "背景图加载失败: %s", qUtf8Printable(path));
        // Without this a failed load would leave the previous picture standing.
        background->clear();
        return;
    }
    const QWidget* card = background->parentWidget();
    // The label takes a copy of the card's present rectangle, so a card that changes size needs
    // another call.
    background->setGeometry(card->rect());
    background->setScaledContents(false);
    background->setPixmap(HiDpiIcon::ScaleToLogical(picture, card->width(), card->height(),
                                                    background->devicePixelRatioF()));
    background->show();
    background->lower();
}

QLabel* addIcon(QPushButton* button, int side)
{
    auto* icon = new QLabel(button);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setFixedSize(side, side);
    icon->setAlignment(Qt::AlignCenter);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setStyleSheet(MainPageStyle::cardIcon());
    return icon;
}

void loadPictures(QPushButton* button, QLabel* icon, const QString& normal, const QString& hover)
{
    if (!normal.isEmpty()) {
        uiutils::LegacyImageLoader::loadPixmap(button, normal,
                                               [button, icon](const QPixmap& pixmap) {
                                                   if (pixmap.isNull())
                                                       return;
                                                   // The unscaled pixmap is stored, so every later swap
                                                   // scales from full detail.
                                                   button->setProperty("normalIcon", pixmap);
                                                   showScaled(icon, pixmap);
                                               });
    }
    if (!hover.isEmpty() && hover != normal) {
        uiutils::LegacyImageLoader::loadPixmap(button, hover, [button](const QPixmap& pixmap) {
            if (!pixmap.isNull())
                button->setProperty("hoverIcon", pixmap);
        });
    }
}

void showScaled(QLabel* label, const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    label->setPixmap(HiDpiIcon::ScaleToLogical(pixmap, label->width(), label->height(),
                                               label->devicePixelRatioF()));
}

void showButtonIcon(QPushButton* button, bool hovered)
{
    // A button without such a child is left alone.
    if (auto* icon = button->findChild<QLabel*>(QStringLiteral("iconLabel")))
        showScaled(icon, button->property(hovered ? "hoverIcon" : "normalIcon").value<QPixmap>());
}

void followPointer(QObject* watched, QEvent* event)
{
    // Watched objects that are not push buttons are ignored, and nothing is returned, so the
    // calling filter decides whether the event goes on.
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        showButtonIcon(button, event->type() == QEvent::Enter);
}

}
