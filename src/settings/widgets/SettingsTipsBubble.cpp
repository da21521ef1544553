#include "settings/widgets/SettingsTipsBubble.h"

#include "settings/widgets/DesignPx.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>

namespace lumiaro {

using settings::px;

namespace {

const QString kFirstImage = QStringLiteral(":/Lumiaro/resources/permission_set_tip_1.png");
const QString kSecondImage = QStringLiteral(":/Lumiaro/resources/permission_set_tip_2.png");
constexpr QSize kDesignSize{637, 567};
/// The pictures' own proportions.
constexpr QSize kFirstAspect{367, 136};
constexpr QSize kSecondAspect{383, 157};

void showImage(QLabel* label, const QString& path, QSize aspect, int x, int y, int width)
{
    const int height =
        std::max(1, int(std::lround(double(width) * aspect.height() / aspect.width())));
    label->setFixedSize(width, height);
    label->move(x, y);
    label->setPixmap(HiDpiIcon::LoadPixmap(path, width, height, label->devicePixelRatioF()));
}

}

SettingsTipsBubble::SettingsTipsBubble(QWidget* parent)
    : SettingsGuideContent(parent)
    , m_bubble(new QWidget(this))
    , m_text(new QLabel(m_bubble))
    , m_firstImage(new QLabel(m_bubble))
    , m_secondImage(new QLabel(m_bubble))
{
    m_bubble->setObjectName(QStringLiteral("settingsTipsBubble"));
    m_bubble->setAttribute(Qt::WA_StyledBackground);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(StyleSheet::label(Palette::kSettingsTipsText));
    m_text->setText(
        QStringLiteral("在游戏设置页内开启「全屏窗口模式」，游戏中才能看到聊天消息和陪玩控制条"));
    for (QLabel* image : {m_firstImage, m_secondImage}) {
        image->setAlignment(Qt::AlignCenter);
        image->setStyleSheet(StyleSheet::clear());
    }
    applyScale(1.0);
}

QSize SettingsTipsBubble::contentSize(double scale) const
{
    return {px(kDesignSize.width(), scale, 1), px(kDesignSize.height(), scale, 1)};
}

void SettingsTipsBubble::applyScale(double scale)
{
    if (scale <= 0)
        return;
    m_scale = scale;
    const QSize bubble = contentSize(scale);
    m_bubble->setGeometry(0, 0, bubble.width(), bubble.height());
    m_bubble->setStyleSheet(
        StyleSheet::card(Palette::kSettingsRowBg, px(10, scale, 2), "QWidget#settingsTipsBubble"));
    const int pad = px(48, scale, 0);
    const int top = px(16, scale, 0);
    const int gap = px(20, scale, 1);
    const int textWidth = std::max(1, bubble.width() - 2 * pad);
    m_text->setFont(FontManager::font(FontManager::Regular, px(18, scale, 10)));
    m_text->setFixedWidth(textWidth);
    m_text->setFixedHeight(m_text->heightForWidth(textWidth));
    m_text->move(pad, top);
    showImage(m_firstImage, kFirstImage, kFirstAspect, pad, m_text->geometry().bottom() + 1 + gap,
              textWidth);
    const int pad2 = px(25, scale, 0);
    showImage(m_secondImage, kSecondImage, kSecondAspect, pad2,
              m_firstImage->y() + m_firstImage->height() + gap,
              std::max(1, bubble.width() - 2 * pad2));
}

}
