/*
 * Draws a scaled capsule centred on a transparent cover of the host page, with an icon that rises
 * above it. openEnergyLimitPopup() finds or creates the prompt, fills it, fits it to the host and
 * reports the exposure. resizeEvent() then rescales when the design scale has changed and centres
 * the container. The icon appears in two steps: the bundled picture at once, then the remote one
 * if it arrives in time and is large enough. Clicks leave as signals; the widget itself only
 * reports the recharge click.
 */
#include "commerce/views/EnergyLimitPopupWidget.h"

#include "commerce/CommerceService.h"
#include "commerce/views/ShopStyle.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "ui/dialogs/OpenOverHost.h"
#include "ui/icons/ImagePixmapCache.h"
#include "ui/imagekit/ImageManager.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/text/ClickableLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr char kTag[] = "EnergyLimitPopup";
constexpr int kReportScene = 2;
constexpr int kReportFrom = 2;

// Design pixels.
constexpr int kCapsuleWidth = 506;
constexpr int kCapsuleHeight = 58;
// The container is 58 + 22 = 80 tall with the capsule at its bottom, so the icon, placed at the
// container's top, stands 22 above the capsule.
constexpr int kIconRise = 22;
constexpr int kSideMargin = 16;
constexpr int kSpacing = 12;
// As wide as the icon, which lies outside the row; the spacer keeps the text from running under
// it.
constexpr int kSpacerWidth = 80;
constexpr int kFont = 18;
constexpr QSize kButton{108, 34};
constexpr QSize kIcon{80, 75};
constexpr double kScaleEpsilon = 0.001;

}

std::map<std::string, std::string> energyLimitReportParams(const CommerceService& service,
                                                           int consumeScene)
{
    auto params = service.buildCommerceReportParams(kReportScene, kReportFrom, {});
    // Set after the common parameters, so it replaces an entry of the same key.
    params["consume_scene"] = std::to_string(consumeScene);
    return params;
}

EnergyLimitPopupWidget::EnergyLimitPopupWidget(const CommerceService& service, QWidget* host)
    : QWidget(host)
    , m_service(service)
{
    setupUi();
}

QLabel* EnergyLimitPopupWidget::iconLabel() const
{
    return m_iconLabel;
}

void EnergyLimitPopupWidget::setupUi()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(ShopStyle::energyLimitPopup());
    m_container = new QWidget(this);
    auto* column = new QVBoxLayout(m_container);
    column->setContentsMargins({});
    column->setSpacing(0);
    m_capsule = new QWidget(m_container);
    m_capsule->setObjectName(QStringLiteral("energyLimitCapsule"));
    m_capsule->setAttribute(Qt::WA_StyledBackground);
    m_capsule->setStyleSheet(ShopStyle::energyLimitCapsule(QString::fromLatin1(kCapsuleImage)));
    // All the stretch is above the capsule, which presses it to the container's bottom and leaves
    // the free strip for the icon.
    column->addStretch(1);
    column->addWidget(m_capsule, 0, Qt::AlignHCenter);
    column->addStretch(0);

    auto* row = new QHBoxLayout(m_capsule);
    m_iconSpacer = new QWidget(m_capsule);
    m_textLabel = new QLabel(m_capsule);
    m_textLabel->setStyleSheet(ShopStyle::energyLimitBareLabel());
    QPalette palette = m_textLabel->palette();
    palette.setColor(QPalette::WindowText, Palette::kWhite);
    m_textLabel->setPalette(palette);
    m_textLabel->setStyleSheet(ShopStyle::energyLimitText());
    m_rechargeButton = new QPushButton(m_capsule);
    m_rechargeButton->setFlat(true);
    m_rechargeButton->setCursor(Qt::PointingHandCursor);
    m_rechargeButton->setStyleSheet(ShopStyle::energyLimitRechargeButton(
        QString::fromLatin1(kButtonImage), QString::fromLatin1(kButtonHoverImage)));
    row->addWidget(m_iconSpacer, 0, Qt::AlignVCenter);
    row->addWidget(m_textLabel, 1, Qt::AlignVCenter);
    row->addWidget(m_rechargeButton, 0, Qt::AlignVCenter);

    // A child of the container and not of the capsule, whose edge would cut off the rising part.
    // No layout manages it, so applyScale() places it.
    m_iconLabel = new ClickableLabel(m_container, ClickableLabel::Mode::Exclusive);
    m_iconLabel->setStyleSheet(ShopStyle::energyLimitBareLabel());
    m_iconLabel->setScaledContents(false);
    m_iconLabel->setClickHandler([this] { emit iconClicked(); });
    m_iconLabel->raise();
    connect(m_rechargeButton, &QPushButton::clicked, this,
            &EnergyLimitPopupWidget::onRechargeClicked);
    applyScale();
}

void EnergyLimitPopupWidget::setData(const EnergyLimitPopupData& data)
{
    try {
        m_textLabel->setText(data.content);
        m_consumeScene = data.consumeScene;
        applyIcon(data.iconUrl);
    } catch (...) {
        writeLog(LogWarning, kTag, "setData 异常，已忽略");
    }
}

// Turns the design sizes into pixels for the current scale. Centring is left to resizeEvent(),
// because the container's size may change here.
void EnergyLimitPopupWidget::applyScale()
{
    const double scale = DesignScale::scale(this);
    // m_appliedScale starts at 0, so the first call from setupUi() counts as a change and loads
    // the bundled icon while the address is still empty.
    const bool changed = std::abs(scale - m_appliedScale) > kScaleEpsilon;
    m_appliedScale = scale;
    const DesignScale::Scaler px(scale);
    m_container->setFixedSize(px(kCapsuleWidth), px(kCapsuleHeight) + px(kIconRise));
    m_capsule->setFixedSize(px(kCapsuleWidth), px(kCapsuleHeight));
    auto* row = static_cast<QHBoxLayout*>(m_capsule->layout());
    row->setContentsMargins(px(kSideMargin), 0, px(kSideMargin), 0);
    row->setSpacing(px(kSpacing));
    m_iconSpacer->setFixedSize(px(kSpacerWidth), 1);
    m_textLabel->setFont(FontManager::font(0, px(kFont)));
    m_rechargeButton->setFixedSize(px(kButton));
    m_iconLabel->setFixedSize(px(kIcon));
    m_iconLabel->move(px(kSideMargin), 0);
    m_iconLabel->raise();
    // The picture is made for the label's exact size, so it is built again, after the label has
    // its new size.
    if (changed)
        applyIcon(m_iconUrl);
}

// The label's size in device pixels: 80 x 75 at a ratio of 1.5 gives 120 x 113, as 112.5 rounds
// up.
QSize EnergyLimitPopupWidget::iconTargetSize() const
{
    const double dpr = m_iconLabel->devicePixelRatioF();
    return {static_cast<int>(std::lround(m_iconLabel->width() * dpr)),
            static_cast<int>(std::lround(m_iconLabel->height() * dpr))};
}

void EnergyLimitPopupWidget::showIcon(const QPixmap& picture)
{
    QPixmap scaled =
        picture.scaled(iconTargetSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The picture was scaled to device pixels; without the ratio it would be drawn too large on a
    // high-density screen, since the label does not scale its contents.
    scaled.setDevicePixelRatio(m_iconLabel->devicePixelRatioF());
    m_iconLabel->setPixmap(scaled);
}

// Remembers the address before loading, so that a late answer can be compared with the newest
// request. An empty address leaves the bundled picture in place.
void EnergyLimitPopupWidget::applyIcon(const QString& url)
{
    m_iconUrl = url;
    if (const QPixmap local = ImagePixmapCache::loadLocal(QString::fromLatin1(kIconImage));
        !local.isNull())
        showIcon(local);
    if (url.isEmpty())
        return;
    const QPointer<ClickableLabel> label(m_iconLabel);
    loadImage(url, this, [this, label, url](const ImageResult& result) {
        // The label dies with the prompt, so a null pointer here means no member may be touched. A
        // null image keeps the bundled picture.
        if (!label || result.image.isNull())
            return;
        if (m_iconUrl != url) {
            writeLog(LogInfo, kTag, "远程图标回调晚到(url 已变更)，丢弃旧图");
            return;
        }
        const QSize target = iconTargetSize();
        const QSize size = result.image.size();
        // The smaller ratio is the factor that scaling with kept proportions would use; above 1
        // the picture would be enlarged and blurred. For a 160 x 150 target, 100 x 100 gives 1.5
        // and is refused, while 100 x 150 gives 1 and is shown.
        if (std::min(double(target.width()) / size.width(), double(target.height()) / size.height())
            > 1) {
            writeLog(LogInfo, kTag, "远程图标分辨率不足(%dx%d < %dx%d)，保留本地兜底图",
                     size.width(), size.height(), target.width(), target.height());
            return;
        }
        showIcon(QPixmap::fromImage(result.image));
    });
}

void EnergyLimitPopupWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    try {
        if (!m_container)
            return;
        // Must come before the centring, which reads the container's size.
        if (std::abs(DesignScale::scale(this) - m_appliedScale) > kScaleEpsilon)
            applyScale();
        m_container->move((width() - m_container->width()) / 2,
                          (height() - m_container->height()) / 2);
    } catch (...) {
        writeLog(LogWarning, kTag, "resizeEvent 异常，已忽略");
    }
}

// Releases over the capsule's text arrive here too, as plain labels pass mouse events on to their
// parent. The signal only asks; hiding is up to whoever is connected.
void EnergyLimitPopupWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    try {
        emit dismissRequested();
    } catch (...) {
        writeLog(LogWarning, kTag, "mouseReleaseEvent 异常，已忽略");
    }
}

void EnergyLimitPopupWidget::onRechargeClicked()
{
    writeLog(LogInfo, kTag, "用户点击「去充能」按钮");
    // Reported before the signal, whose receiver may disable the button and hide the prompt.
    reportClick(ElementId::EnergyLimitEntry, PageId::BotChatPage,
                m_service.pageSession(int(PageId::BotChatPage)),
                energyLimitReportParams(m_service, m_consumeScene));
    emit rechargeClicked();
}

EnergyLimitPopupWidget* openEnergyLimitPopup(const CommerceService& service, QWidget* host,
                                             const EnergyLimitPopupData& data)
{
    try {
        if (!host) {
            writeLog(LogWarning, kTag, "openEnergyLimitPopup: host 为空，拒绝打开");
            return nullptr;
        }
        auto* popup =
            openOver<EnergyLimitPopupWidget>(host, OpenOverRule::Any, OpenOverReach::Descendants);
        if (!popup) {
            popup = new EnergyLimitPopupWidget(service, host);
            // Connected only at creation; dismissing hides the prompt and keeps it for the next
            // request.
            QObject::connect(popup, &EnergyLimitPopupWidget::dismissRequested, popup,
                             &QWidget::hide, Qt::UniqueConnection);
        }
        popup->setData(data);
        popup->setGeometry(host->rect());
        // A reused prompt may still carry the button disabled by its last recharge click.
        popup->rechargeButton()->setEnabled(true);
        popup->show();
        popup->raise();
        // Counts each showing, also that of a reused prompt.
        reportExpose(ElementId::EnergyLimitEntry, PageId::BotChatPage,
                     service.pageSession(int(PageId::BotChatPage)),
                     energyLimitReportParams(service, data.consumeScene));
        writeLog(LogInfo, kTag, "能量限制弹窗: 已展示, 消费场景=%d", data.consumeScene);
        return popup;
    } catch (...) {
        writeLog(LogWarning, kTag, "openEnergyLimitPopup 异常，已忽略");
        return nullptr;
    }
}
