/*
 * Draws a strip with an icon and two picture buttons and reports a change of the chosen gender
 * through genderChanged. The choice and the two hover flags are the only state, and
 * applyButtonIcons turns them into pictures. Clicks, setGender and the event filter change that
 * state and then redraw the icons. relayoutFilter works out the sizes for the current scale and
 * has to run again when the scale changes, because the icons are rendered for the buttons' actual
 * size.
 */
#include "onboarding/BotFiltrateWidget.h"

#include "ui/icons/ImagePixmapCache.h"
#include "ui/style/DesignScale.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"

#include <QEvent>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kToastMs = 3000;
constexpr int kButtonWidth = 68;
constexpr int kButtonHeight = 42;
constexpr int kIconSide = 28;
constexpr int kIconGap = 20;
constexpr int kButtonGap = 12;
constexpr int kLeadingWidth = 3;
constexpr int kStripWidth = 200;
// How much a hovered button grows, as the hover button computes it in double precision.
const double kHoverGrowth = 1.1111111111111112 - 1;

const QString kResources = QStringLiteral(":/Lumiaro/resources/");

struct GenderIcons {
    const char* normal;
    const char* hovered;
    const char* selected;
};
constexpr GenderIcons kFemaleIcons{"filtrate_famale.png", "filtrate_famale_hover.png",
                                   "filtrate_famale_selected.png"};
constexpr GenderIcons kMaleIcons{"filtrate_male.png", "filtrate_male_hover.png",
                                 "filtrate_male_selected.png"};

// Renders the picture at device resolution but shows it at w x h logical pixels: 68 x 42 at a
// ratio of 1.5 is scaled to fit 102 x 63. An empty size or a picture that does not load leaves the
// button's present icon in place.
void setScaledIcon(QAbstractButton* button, const QString& path, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    const QPixmap image = ImagePixmapCache::loadLocal(path);
    if (image.isNull())
        return;
    const double dpr = button->devicePixelRatioF();
    QPixmap scaled = image.scaled(DesignScale::roundAway(w * dpr), DesignScale::roundAway(h * dpr),
                                  Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    button->setIcon(QIcon(scaled));
    button->setIconSize(QSize(w, h));
}

// Selection wins over hover, so the chosen button looks the same under the pointer.
QString iconOf(const GenderIcons& icons, bool selected, bool hovered)
{
    return kResources
           + QString::fromLatin1(selected  ? icons.selected
                                 : hovered ? icons.hovered
                                           : icons.normal);
}

}

BotFiltrateWidget::BotFiltrateWidget(QWidget* parent)
    : QWidget(parent)
    , m_icon(new QToolButton(this))
    , m_female(makeGenderButton())
    , m_male(makeGenderButton())
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_icon->setAutoRaise(true);
    m_icon->setEnabled(false);
    m_icon->setStyleSheet(StyleSheet::frameless("QToolButton"));
    connect(m_female, &QPushButton::clicked, this, [this] {
        if (m_gender == BotGender::Female)
            return;
        m_gender = BotGender::Female;
        applyButtonIcons();
        emit genderChanged(m_gender);
    });
    connect(m_male, &QPushButton::clicked, this, [this] { setGender(BotGender::Male); });
    // Gives the strip its first size and icons; without it the buttons would have no pictures
    // until somebody called relayoutFilter.
    relayoutFilter();
}

QPushButton* BotFiltrateWidget::makeGenderButton()
{
    auto* button = new QPushButton(this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(StyleSheet::frameless("QPushButton"));
    button->installEventFilter(this);
    return button;
}

// Male is turned away with a toast before m_gender changes, so no signal follows and the female
// button stays selected. Setting the present gender again does nothing.
void BotFiltrateWidget::setGender(BotGender gender)
{
    if (gender == m_gender)
        return;
    if (gender == BotGender::Male) {
        ToastWidget::show(this, QStringLiteral("连接中，敬请期待"), kToastMs, false);
        return;
    }
    m_gender = gender;
    applyButtonIcons();
    emit genderChanged(m_gender);
}

void BotFiltrateWidget::relayoutFilter()
{
    const double s = DesignScale::scale(this);
    const auto px = [s](double value) { return DesignScale::roundAway(value * s); };
    const int bw = px(kButtonWidth);
    const int bh = px(kButtonHeight);
    // Margins leave room for a button to grow by half of kHoverGrowth on each side. At scale 1, 42
    // gives 2.33, rounded up to 3, plus 1 makes 4, so the strip is 50 high. The sum is sensitive
    // to the last digits: a height of 36 gives slightly more than 2 and so 3.
    const int mv = int(std::ceil(bh * kHoverGrowth * 0.5)) + px(1);
    const int mh = int(std::ceil(bw * kHoverGrowth * 0.5));
    setFixedSize(px(kLeadingWidth) + px(kStripWidth) + mh, bh + 2 * mv);
    const int c = px(kIconSide);
    m_icon->setGeometry(0, (height() - c) / 2, c, c);
    setScaledIcon(m_icon, kResources + "filtrate_icon.png", c, c);
    const int femaleLeft = c + px(kIconGap);
    m_female->setGeometry(femaleLeft, mv, bw, bh);
    m_male->setGeometry(femaleLeft + bw + px(kButtonGap), mv, bw, bh);
    // Has to follow setGeometry, since the icons take their size from the buttons.
    applyButtonIcons();
}

void BotFiltrateWidget::applyButtonIcons()
{
    const bool female = m_gender == BotGender::Female;
    const bool male = m_gender == BotGender::Male;
    setScaledIcon(m_female, iconOf(kFemaleIcons, female, m_femaleHovered), m_female->width(),
                  m_female->height());
    setScaledIcon(m_male, iconOf(kMaleIcons, male, m_maleHovered), m_male->width(),
                  m_male->height());
}

bool BotFiltrateWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool enter = event->type() == QEvent::Enter;
    // Only notes the hover; the event still goes on to the button.
    if ((enter || event->type() == QEvent::Leave) && (watched == m_female || watched == m_male)) {
        (watched == m_female ? m_femaleHovered : m_maleHovered) = enter;
        applyButtonIcons();
    }
    return QWidget::eventFilter(watched, event);
}
