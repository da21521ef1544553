#include "onboarding/tutorial/TutorialWindow.h"

#include "sdk/pharox/Events.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/page/PageBackgroundWidget.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DesignScale.h"
#include "ui/style/StyleSheet.h"
#include "ui/window/IHostWindow.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>

namespace {

constexpr int kGuidePage = int(PageId::NewUserGuidePage);
constexpr int kCardCount = 2;
constexpr int kShowFadeMs = 400;

// Design pixels of a 1920-wide page.
constexpr QRect kCardRect{400, 115, 1120, 700};
constexpr QSize kIndicatorSize{50, 30};
constexpr int kIndicatorGap = 10;
constexpr int kTipLeft = 584;
constexpr int kTipGap = 46;
constexpr QSize kTipSize{873, 84};
constexpr QSize kArrowSize{66, 96};
constexpr int kArrowGap = 10;
constexpr int kArrowTop = 438;
constexpr QRect kFinishRect{1580, 1006, 280, 32};
constexpr QRect kBotIconRect{444, 809, 249, 249};
constexpr int kZoneBottom = 1006;

const QString kResources = QStringLiteral(":/Lumiaro/resources/");

QString resource(const QString& name)
{
    return kResources + name;
}

}

TutorialWindow::TutorialWindow(QWidget* parent)
    : BaseWidget(parent)
    , m_card(makeLabel("tutorialCarousel"))
    , m_incoming(makeLabel("tutorialCarouselIncoming"))
    , m_indicator(makeLabel("tutorialIndicator"))
    , m_tip(makeLabel("tutorialTip"))
    , m_botIcon(makeLabel("tutorialIconBot"))
    , m_previous(makeButton(resource("tutorial_last.png"), resource("tutorial_last_hover.png")))
    , m_next(makeButton(resource("tutorial_next.png"), resource("tutorial_next_hover.png")))
    , m_finish(makeButton(resource("tutorial_finish.png"), {}))
    , m_leftZone(makeButton({}, resource("tutorial_last_hover.png")))
    , m_rightZone(makeButton({}, resource("tutorial_next_hover.png")))
    , m_background(resource("bg_bot_selection.jpg"))
{
    for (int index = 1; index <= kCardCount; ++index)
        m_cards.append({resource(QStringLiteral("tutorial_card%1.png").arg(index)),
                        resource(QStringLiteral("tutorial_card_indicator%1.png").arg(index))});
    m_incoming->hide();
    auto* tipFade = new QGraphicsOpacityEffect(m_tip);
    tipFade->setOpacity(0);
    m_tip->setGraphicsEffect(tipFade);
    m_botIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The arrows are only pictures: the zones around them take the clicks.
    m_previous->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_next->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_finish->hide();
    m_leftZone->installEventFilter(this);
    m_rightZone->installEventFilter(this);
    connect(m_leftZone, &QPushButton::clicked, this, &TutorialWindow::onLeftZoneClicked);
    connect(m_rightZone, &QPushButton::clicked, this, &TutorialWindow::onRightZoneClicked);
    connect(m_finish, &QPushButton::clicked, this, &TutorialWindow::finishTutorial);
    relayout();
    updateNavigation();
}

QLabel* TutorialWindow::makeLabel(const char* name)
{
    auto* label = new QLabel(contentArea());
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(StyleSheet::clear("QLabel#" + QString::fromLatin1(name)));
    return label;
}

QPushButton* TutorialWindow::makeButton(const QString& picture, const QString& hoverPicture)
{
    auto* button = new QPushButton(contentArea());
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(StyleSheet::pictureButton());
    if (!picture.isEmpty())
        button->setProperty("baseIconPath", picture);
    button->setProperty("hoverIconPath", hoverPicture);
    return button;
}

QPixmap TutorialWindow::cardPicture(int index, QSize size) const
{
    if (index < 0 || index >= count())
        return {};
    CardPicture& card = m_lastCard;
    if (card.index != index)
        card = {index, QPixmap(m_cards.at(index).first)};
    const double ratio = devicePixelRatioF();
    if (card.scaled.isNull() || card.size != size || card.ratio != ratio) {
        card.scaled = HiDpiIcon::ScaleToLogical(card.source, size.width(), size.height(), ratio);
        card.size = size;
        card.ratio = ratio;
    }
    return card.scaled;
}

void TutorialWindow::showCard(QLabel* label, int index)
{
    const QPixmap picture = cardPicture(index, label->size());
    if (picture.isNull())
        label->clear();
    else
        label->setPixmap(picture);
}

void TutorialWindow::relayout()
{
    contentArea()->setGeometry(rect());
    const DesignScale::Scaler px(this);
    const QRect card(px(kCardRect.x()), px(kCardRect.y()), px(kCardRect.width()),
                     px(kCardRect.height()));
    if (!m_sliding) {
        m_card->setGeometry(card);
        m_incoming->setGeometry(card);
        showCard(m_card, m_index);
    }
    const QSize indicator = px(kIndicatorSize);
    m_indicator->setGeometry(card.left() + (card.width() - indicator.width()) / 2,
                             card.top() + card.height() + px(kIndicatorGap), indicator.width(),
                             indicator.height());
    if (!m_sliding)
        setIndicator(m_index);
    m_tip->setGeometry(px(kTipLeft), m_indicator->geometry().bottom() + 1 + px(kTipGap),
                       px(kTipSize.width()), px(kTipSize.height()));
    if (!m_sliding) {
        const QPixmap tip =
            HiDpiIcon::LoadPixmap(resource("tutorial_bottom_tip1.png"), m_tip->width(),
                                  m_tip->height(), devicePixelRatioF());
        tip.isNull() ? m_tip->clear() : m_tip->setPixmap(tip);
    }
    const QSize arrow = px(kArrowSize);
    m_previous->setGeometry(card.left() - px(kArrowGap) - arrow.width(), px(kArrowTop),
                            arrow.width(), arrow.height());
    m_next->setGeometry(card.left() + card.width() + px(kArrowGap), px(kArrowTop), arrow.width(),
                        arrow.height());
    m_finish->setGeometry(px(kFinishRect.x()), px(kFinishRect.y()), px(kFinishRect.width()),
                          px(kFinishRect.height()));
    m_botIcon->setGeometry(px(kBotIconRect.x()), px(kBotIconRect.y()), px(kBotIconRect.width()),
                           px(kBotIconRect.height()));
    m_botIcon->setPixmap(HiDpiIcon::LoadPixmap(resource("tutorial_icon_bot.png"),
                                               m_botIcon->width(), m_botIcon->height(),
                                               devicePixelRatioF()));
    m_botIcon->raise();
    const int half = contentArea()->width() / 2;
    m_leftZone->setGeometry(0, 0, half, px(kZoneBottom));
    m_rightZone->setGeometry(half, 0, contentArea()->width() - half, px(kZoneBottom));
    // The arrows are drawn over the zones that answer for them.
    m_previous->raise();
    m_next->raise();
    m_finish->raise();
    applyButtonPictures();
}

void TutorialWindow::applyButtonPictures()
{
    for (QPushButton* button : {m_previous, m_next, m_finish})
        applyButtonIcon(button, button->property("baseIconPath").toString(),
                        button->property("hoverIconPath").toString());
}

void TutorialWindow::applyButtonIcon(QPushButton* button, const QString& picture,
                                     const QString& hoverPicture)
{
    const QSize size = button->size();
    if (!size.isValid() || size.isEmpty())
        return;
    const double dpr = button->devicePixelRatioF();
    const auto load = [&](const QString& path) {
        return path.isEmpty() ? QPixmap()
                              : HiDpiIcon::LoadPixmap(path, size.width(), size.height(), dpr);
    };
    QIcon icon;
    const QPixmap normal = load(picture);
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(normal, QIcon::Disabled);
    if (!hoverPicture.isEmpty())
        icon.addPixmap(load(hoverPicture), QIcon::Active);
    button->setIcon(icon);
    button->setIconSize(size);
}

void TutorialWindow::setIndicator(int index)
{
    if (index < 0 || index >= count() || !m_indicator->size().isValid()
        || m_indicator->size().isEmpty())
        return;
    const QPixmap picture = HiDpiIcon::LoadPixmap(m_cards.at(index).second, m_indicator->width(),
                                                  m_indicator->height(), devicePixelRatioF());
    if (picture.isNull()) {
        m_indicator->clear();
        return;
    }
    m_indicator->setPixmap(picture);
    if (index == m_reportedIndicator)
        return;
    m_reportedIndicator = index;
    reportExpose(ElementId::NewuserTutorialModule, PageId::NewUserGuidePage,
                 IHostWindow::pageSessionIn(this, kGuidePage),
                 {{"pos_id", std::to_string(index + 1)}});
}

void TutorialWindow::updateNavigation()
{
    const bool hasPrevious = m_index > 0;
    const bool hasNext = m_index < count() - 1;
    m_previous->setVisible(hasPrevious);
    m_leftZone->setVisible(hasPrevious);
    m_next->setVisible(hasNext);
    m_rightZone->setVisible(hasNext);
    if (m_index == count() - 1) {
        m_finish->show();
        m_finish->raise();
        reportExpose(ElementId::SpaceContniueBtn, PageId::NewUserGuidePage,
                     IHostWindow::pageSessionIn(this, kGuidePage));
    }
}

bool TutorialWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool enter = event->type() == QEvent::Enter;
    if (enter || event->type() == QEvent::Leave) {
        QPushButton* arrow = watched == m_leftZone    ? m_previous
                             : watched == m_rightZone ? m_next
                                                      : nullptr;
        if (arrow) {
            const QString picture =
                arrow->property(enter ? "hoverIconPath" : "baseIconPath").toString();
            applyButtonIcon(arrow, picture, arrow->property("hoverIconPath").toString());
        }
    }
    return BaseWidget::eventFilter(watched, event);
}

void TutorialWindow::onLeftZoneClicked()
{
    if (m_index <= 0)
        return;
    setIndicator(m_index - 1);
    slideTo(m_index - 1, true);
    reportClick(ElementId::PreBtn, PageId::NewUserGuidePage,
                IHostWindow::pageSessionIn(this, kGuidePage));
}

void TutorialWindow::onRightZoneClicked()
{
    if (m_index >= count() - 1)
        return;
    setIndicator(m_index + 1);
    slideTo(m_index + 1, false);
    reportClick(ElementId::NextBtn, PageId::NewUserGuidePage,
                IHostWindow::pageSessionIn(this, kGuidePage));
}

void TutorialWindow::slideTo(int target, bool fromLeft)
{
    if (m_sliding || target < 0 || target >= count() || target == m_index)
        return;
    m_sliding = true;
    const QRect from = m_card->geometry();
    const int parentWidth =
        m_card->parentWidget() ? m_card->parentWidget()->width() : from.right() + 1;
    int distance = std::max(from.right() + 1, parentWidth - from.left());
    if (fromLeft)
        distance = -distance;

    const QPixmap picture = cardPicture(target, from.size());
    if (picture.isNull()) {
        m_index = target;
        showCard(m_card, m_index);
        m_sliding = false;
        updateNavigation();
        return;
    }
    m_incoming->setPixmap(picture);
    m_incoming->setGeometry(from.translated(distance, 0));
    m_incoming->show();
    m_incoming->raise();
    m_botIcon->raise();

    auto* group = new QParallelAnimationGroup(this);
    const auto slide = [group](QLabel* label, QRect start, QRect end) {
        auto* animation = new QPropertyAnimation(label, "geometry", group);
        animation->setDuration(kSlideMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(start);
        animation->setEndValue(end);
        group->addAnimation(animation);
    };
    slide(m_card, from, from.translated(-distance, 0));
    slide(m_incoming, from.translated(distance, 0), from);
    connect(group, &QAbstractAnimation::finished, this, [this, target, picture, from] {
        m_index = target;
        m_card->setPixmap(picture);
        m_card->setGeometry(from);
        m_incoming->hide();
        m_sliding = false;
        updateNavigation();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void TutorialWindow::finishTutorial()
{
    if (m_finishing)
        return;
    m_finishing = true;
    reportClick(ElementId::Contniue, PageId::NewUserGuidePage,
                IHostWindow::pageSessionIn(this, kGuidePage));
    auto* tipFade = qobject_cast<QGraphicsOpacityEffect*>(m_tip->graphicsEffect());
    if (!tipFade) {
        emit tutorialFinished();
        close();
        return;
    }
    QPropertyAnimation* fade = lumiaro::fadeOpacity(tipFade, tipFade->opacity(), 0.0,
                                                    m_finishFadeMs, QEasingCurve::InCubic);
    connect(fade, &QAbstractAnimation::finished, this, [this] {
        emit tutorialFinished();
        close();
    });
}

void TutorialWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool modifier =
        key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt;
    if (m_finish->isVisible() && !event->isAutoRepeat() && !modifier) {
        finishTutorial();
        return;
    }
    BaseWidget::keyPressEvent(event);
}

void TutorialWindow::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    relayout();
}

void TutorialWindow::showEvent(QShowEvent* event)
{
    BaseWidget::showEvent(event);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    auto* tipFade = qobject_cast<QGraphicsOpacityEffect*>(m_tip->graphicsEffect());
    if (tipFade && !m_finishing)
        lumiaro::fadeOpacity(tipFade, tipFade->opacity(), 1.0, kShowFadeMs, QEasingCurve::OutCubic);
}

void TutorialWindow::paintEvent(QPaintEvent*)
{
    paintStretched(this, m_background, m_scaledBackground);
}
