/*
 * Shows the automatic-opening setting as a painted check box with a caption, and writes it on a
 * click. The setting in the media service is the truth and the box only mirrors it: it is read
 * once at construction and again on each click. applyLayout() gives the row its scaled lengths.
 */
#include "game/views/StrategyAutoWakeSwitch.h"

#include "core/log/Log.h"
#include "game/PlayMediaUrlService.h"
#include "game/views/StrategyBarLayout.h"
#include "game/views/StrategyStyle.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/style/FontManager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "GameStrategyWidget";

/// The box, drawn as a picture.
class AutoWakeCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QString path =
            isChecked() ? QStringLiteral(":/Lumiaro/resources/video_auto_wake_checked.png")
                        : QStringLiteral(":/Lumiaro/resources/video_auto_wake_unchecked.png");
        HiDpiIcon::PaintOver(this,
                             HiDpiIcon::LoadPixmap(path, width(), height(), devicePixelRatioF()));
    }
    // The whole widget takes the click, matching the picture, which fills it.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}

StrategyAutoWakeSwitch::StrategyAutoWakeSwitch(PlayMediaUrlService& media, QWidget* parent)
    : QWidget(parent)
    , m_media(media)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    m_check = new AutoWakeCheckBox(this);
    m_check->setAccessibleName(QStringLiteral("自动唤起（暂未接入）"));
    m_check->setFocusPolicy(Qt::NoFocus);
    m_check->setChecked(m_media.autoInvoke());
    // clicked comes from the user's click and not from setChecked(), so setting the box below does
    // not run this again.
    connect(m_check, &QCheckBox::clicked, this, [this] {
        // Derived from the setting, since Qt has already flipped the box by now. If the setting
        // was turned on elsewhere while the box was still unchecked, the click checks the box, the
        // setting goes off, and setChecked(false) brings the box back in line.
        const bool value = !m_media.autoInvoke();
        m_media.setAutoInvoke(value);
        writeLog(LogInfo, kLogTag, "自动唤起开关（播放窗勾选框）: %d", value ? 1 : 0);
        m_check->setChecked(value);
    });
    m_label = new QLabel(QStringLiteral("自动唤起"), this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(false);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_check);
    layout->addWidget(m_label);
}

void StrategyAutoWakeSwitch::applyLayout(const StrategyBarLayout& bars)
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setContentsMargins(bars.switchMargin, 0, 0, 0);
    row->setSpacing(bars.switchSpacing);
    setMinimumHeight(bars.switchMinHeight);
    m_check->setFixedSize(bars.check, bars.check);
    m_label->setFont(FontManager::font(FontManager::Regular, bars.labelFont));
    m_label->setStyleSheet(StrategyStyle::autoWake(bars.labelPadding));
}

}
