#include "updater/AppUpdateDialog.h"

#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "ui/icons/ImagePixmapCache.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace {

constexpr char kTag[] = "AppUpdateDialog";

constexpr char kBackgroundImage[] = ":/Lumiaro/resources/force_update_bg.png";
constexpr char kAvatarImage[] = ":/Lumiaro/resources/force_update_avatar.png";
constexpr char kUpdateButtonImage[] = ":/Lumiaro/resources/force_update_update_btn_normal.png";
constexpr char kUpdateButtonHoverImage[] = ":/Lumiaro/resources/force_update_update_btn_hover.png";
constexpr char kCancelButtonImage[] = ":/Lumiaro/resources/force_update_cancel_btn_normal.png";
constexpr char kCancelButtonHoverImage[] = ":/Lumiaro/resources/force_update_cancel_btn_hover.png";

constexpr char kUpdateTitle[] = "发现新版本";
constexpr char kUpToDateTitle[] = "当前已是最新版本，无需更新";
constexpr char kSubtitle[] = "新版本已准备就绪，点击“更新”立即体验";
constexpr char kDownloadingText[] = "正在下载更新";
constexpr char kUpdateCaption[] = "更新";
constexpr char kConfirmCaption[] = "确认";
constexpr char kCancelCaption[] = "取消";

// The card's geometry in design pixels.
constexpr double kCardWidth = 570, kCardHeight = 370;
constexpr double kPanelWidth = 550, kPanelHeight = 350;
constexpr double kBarWidth = 450, kBarHeight = 12, kBarTop = 203.345703125;
constexpr double kProgressFontSize = 16, kProgressGap = 6;
constexpr int kRepaintMargin = 2;
constexpr double kAvatarWidth = 101, kAvatarHeight = 94, kAvatarX = 219.89, kAvatarY = 43.64;
constexpr double kTitleFontSize = 24, kTitleSpacing = 8, kTitleY = 153.26;
constexpr double kSubtitleFontSize = 16, kSubtitleY = 201;
constexpr double kButtonWidth = 202, kButtonHeight = 48, kButtonFontSize = 20;
constexpr double kButtonSpacing = 23, kButtonRowY = 255, kButtonRowYAlone = 256;

// The progress fill's colours.
const QColor kTrackColour = Palette::withAlpha(Palette::kBlack, 26);
constexpr QColor kFillStart = Palette::kProgressGold;
constexpr QColor kFillEnd = Palette::kProgressGoldDeep;
constexpr int kSubtitleAlpha = 204;
constexpr double kFillSlant = 0.0712;
constexpr double kSheenStop = 0.51237;
constexpr int kSheenAlpha = 51;
constexpr double kRatioTolerance = 0.01;

AppUpdateDialog::PageSession& pageSessionSource()
{
    static AppUpdateDialog::PageSession source;
    return source;
}

std::string pageSession()
{
    return pageSessionSource() ? pageSessionSource()() : std::string();
}

ElementId exposureElement(AppUpdateDialog::Mode mode, bool cancelable)
{
    if (mode == AppUpdateDialog::Mode::UpToDate)
        return ElementId::LastestVersionWindow;
    return cancelable ? ElementId::OptionalUpdateWindow : ElementId::ForceUpdateWindow;
}

void reportUpdateDialogExpose(ElementId element, int channel)
{
    reportExpose(element, PageId::AppUpdate, pageSession(),
                 {{"channel_id", std::to_string(channel)}});
}

int truncated(double value)
{
    return static_cast<int>(value);
}

/// x that centres a width inside a parent's width.
int centredX(int parentWidth, int width)
{
    return (parentWidth - width) / 2;
}

void placeCentred(QWidget* widget, int parentWidth, int y)
{
    widget->resize(widget->sizeHint());
    widget->move(centredX(parentWidth, widget->width()), y);
}

}

struct AppUpdateDialog::Metrics {
    double scale = 1.0;
    QRect card;
    QRect panel;
    QRect bar;
    QRect text;
    QRect repaint;
    QFont progressFont;
    int gap = 0;
};

QString formatDisplayVersion(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString rest = text;
    QString letter;
    if (rest.startsWith('v') || rest.startsWith('V')) {
        letter = rest.left(1);
        rest.remove(0, 1);
    }
    QStringList parts = rest.split('.');
    if (parts.size() >= 4)
        rest = parts.mid(0, 3).join('.');
    return letter + rest;
}

AppUpdateDialog::AppUpdateDialog(QWidget* host)
    : OverlayDialog(host)
    , m_panel(new QWidget(this))
    , m_avatarLabel(new QLabel(m_panel))
    , m_titleRow(new QWidget(m_panel))
    , m_titleLabel(new QLabel(kUpdateTitle, m_titleRow))
    , m_versionLabel(new QLabel(m_titleRow))
    , m_subtitleLabel(new QLabel(kSubtitle, m_panel))
    , m_buttonRow(new QWidget(m_panel))
    , m_cancelButton(new QPushButton(m_buttonRow))
    , m_cancelLabel(new QLabel(kCancelCaption, m_cancelButton))
    , m_confirmButton(new QPushButton(m_buttonRow))
    , m_confirmLabel(new QLabel(kUpdateCaption, m_confirmButton))
{
    for (QWidget* widget : {static_cast<QWidget*>(this), m_panel}) {
        widget->setAttribute(Qt::WA_TranslucentBackground, true);
        widget->setAttribute(Qt::WA_StyledBackground, false);
    }
    m_avatarLabel->setStyleSheet(StyleSheet::frameless());
    m_avatarLabel->setAlignment(Qt::AlignCenter);
    m_avatarLabel->setScaledContents(true);

    for (QWidget* row : {m_titleRow, m_buttonRow}) {
        row->setStyleSheet(StyleSheet::clear());
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    m_titleRow->layout()->addWidget(m_titleLabel);
    m_titleRow->layout()->addWidget(m_versionLabel);
    m_buttonRow->layout()->addWidget(m_cancelButton);
    m_buttonRow->layout()->addWidget(m_confirmButton);

    m_titleLabel->setStyleSheet(StyleSheet::label(Palette::kWhite));
    m_versionLabel->setStyleSheet(StyleSheet::label(Palette::kWhite));
    m_subtitleLabel->setStyleSheet(
        StyleSheet::label(Palette::withAlpha(Palette::kWhite, kSubtitleAlpha)));
    for (QLabel* label : {m_titleLabel, m_versionLabel, m_subtitleLabel})
        label->setAlignment(Qt::AlignCenter);

    for (QPushButton* button : {m_cancelButton, m_confirmButton}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        button->setStyleSheet(StyleSheet::flushPictureButton());
        button->installEventFilter(this);
    }
    m_confirmButton->setDefault(true);
    m_cancelLabel->setStyleSheet(StyleSheet::label(Palette::kInk));
    m_confirmLabel->setStyleSheet(StyleSheet::label(Palette::kBlack));
    for (QLabel* label : {m_cancelLabel, m_confirmLabel}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        label->setAlignment(Qt::AlignCenter);
    }

    connect(m_confirmButton, &QPushButton::clicked, this, &AppUpdateDialog::onConfirmClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &AppUpdateDialog::onCancelClicked);
}

AppUpdateDialog* AppUpdateDialog::find(QWidget* host)
{
    if (!host)
        return nullptr;
    for (AppUpdateDialog* dialog : host->findChildren<AppUpdateDialog*>(Qt::FindDirectChildrenOnly))
        if (!dialog->m_goingAway)
            return dialog;
    return nullptr;
}

void AppUpdateDialog::discard()
{
    m_goingAway = true;
    hide();
    deleteLater();
}

void AppUpdateDialog::setPageSessionSource(PageSession source)
{
    pageSessionSource() = std::move(source);
}

AppUpdateDialog* AppUpdateDialog::show(QWidget* host, Mode mode, bool cancelable,
                                       const QString& version, Callback onConfirm,
                                       Callback onCancel, int channel,
                                       bool closeOnOutsideClickWhileDownloading)
{
    if (!host) {
        writeLog(LogWarning, kTag, "show %d: host 为空，拒绝打开", int(mode));
        return nullptr;
    }
    AppUpdateDialog* dialog = find(host);
    if (!dialog)
        dialog = new AppUpdateDialog(host);

    const ElementId element = exposureElement(mode, cancelable);
    const bool exposed =
        dialog->isHidden() || exposureElement(dialog->m_mode, dialog->m_cancelable) != element;
    if (exposed)
        reportUpdateDialogExpose(element, channel);

    dialog->m_mode = mode;
    dialog->m_cancelable = cancelable;
    dialog->m_closeOnOutsideClickWhileDownloading = closeOnOutsideClickWhileDownloading;
    dialog->m_onConfirm = std::move(onConfirm);
    dialog->m_onCancel = std::move(onCancel);
    dialog->m_progress = 0;
    dialog->m_versionLabel->setText(formatDisplayVersion(version));
    dialog->m_confirmButton->setEnabled(true);
    dialog->setGeometry(host->rect());
    dialog->relayout();
    dialog->QWidget::show();
    dialog->raise();

    writeLog(LogInfo, kTag,
             "update dialog shown, state=%d, kind=%d, version=%s, channel=%d, "
             "exposure=%s",
             int(mode), int(cancelable), qUtf8Printable(version), channel,
             exposed ? elementName(element) : "none");
    return dialog;
}

AppUpdateDialog* AppUpdateDialog::showUpToDate(QWidget* host, Callback onConfirm)
{
    return show(host, Mode::UpToDate, true, {}, std::move(onConfirm), {}, 2, false);
}

void AppUpdateDialog::setProgressPercent(int percent)
{
    if (percent == m_progress)
        return;
    m_progress = percent;
    if (m_mode == Mode::Downloading)
        update(layoutMetrics().repaint);
}

bool AppUpdateDialog::closesOnOutsideClick(QMouseEvent*) const
{
    switch (m_mode) {
    case Mode::Downloading:
        return m_closeOnOutsideClickWhileDownloading;
    case Mode::Ready:
        return m_cancelable;
    case Mode::UpToDate:
        return true;
    }
    return true;
}

void AppUpdateDialog::onOutsideClick()
{
    m_goingAway = true;
}

AppUpdateDialog::Metrics AppUpdateDialog::layoutMetrics() const
{
    Metrics m;
    m.scale = DesignScale::scale(this);
    const double s = m.scale;
    const QSize card(truncated(kCardWidth * s), truncated(kCardHeight * s));
    m.card = QRect(QPoint(centredX(width(), card.width()), (height() - card.height()) / 2), card);
    const QSize panel(truncated(kPanelWidth * s), truncated(kPanelHeight * s));
    m.panel = QRect(
        m.card.topLeft()
            + QPoint(centredX(card.width(), panel.width()), (card.height() - panel.height()) / 2),
        panel);
    const QSize bar(truncated(kBarWidth * s), truncated(kBarHeight * s));
    m.bar = QRect(QPoint(m.panel.left() + centredX(panel.width(), bar.width()),
                         truncated(m.panel.top() + kBarTop * s)),
                  bar);
    m.progressFont = FontManager::font(FontManager::Medium, truncated(kProgressFontSize * s));
    const int lineHeight = std::max(1, QFontMetrics(m.progressFont).height());
    m.text = QRect(m.bar.left(), m.bar.top() + 2 * m.bar.height(), m.bar.width(), lineHeight);
    m.gap = truncated(kProgressGap * s);
    m.repaint = m.bar.united(m.text).adjusted(-kRepaintMargin, -kRepaintMargin, kRepaintMargin,
                                              kRepaintMargin);
    return m;
}

void AppUpdateDialog::relayout()
{
    const Metrics m = layoutMetrics();
    const double s = m.scale;
    m_panel->setGeometry(m.panel);
    const int panelWidth = m.panel.width();

    m_avatarLabel->setGeometry(truncated(kAvatarX * s), truncated(kAvatarY * s),
                               truncated(kAvatarWidth * s), truncated(kAvatarHeight * s));
    m_avatarLabel->setPixmap(ImagePixmapCache::loadLocal(kAvatarImage));

    const bool upToDate = m_mode == Mode::UpToDate;
    m_titleLabel->setText(upToDate ? kUpToDateTitle : kUpdateTitle);
    m_titleLabel->setFont(FontManager::font(FontManager::Medium, truncated(kTitleFontSize * s)));
    m_versionLabel->setFont(FontManager::font(FontManager::Regular, truncated(kTitleFontSize * s)));
    m_versionLabel->setVisible(!upToDate);
    static_cast<QHBoxLayout*>(m_titleRow->layout())
        ->setSpacing(upToDate ? 0 : truncated(kTitleSpacing * s));
    placeCentred(m_titleRow, panelWidth, truncated(kTitleY * s));

    m_subtitleLabel->setVisible(m_mode == Mode::Ready);
    m_subtitleLabel->setFont(
        FontManager::font(FontManager::Regular, truncated(kSubtitleFontSize * s)));
    placeCentred(m_subtitleLabel, panelWidth, truncated(kSubtitleY * s));

    const QSize button(truncated(kButtonWidth * s), truncated(kButtonHeight * s));
    const QFont captionFont =
        FontManager::font(FontManager::Medium, truncated(kButtonFontSize * s));
    for (QPushButton* each : {m_confirmButton, m_cancelButton}) {
        each->setFixedSize(button);
        each->setIconSize(button);
        setButtonImage(each, false);
    }
    for (QLabel* label : {m_confirmLabel, m_cancelLabel}) {
        label->setFont(captionFont);
        label->setGeometry(QRect(QPoint(0, 0), button));
    }
    m_confirmLabel->setText(upToDate ? kConfirmCaption : kUpdateCaption);
    const bool withCancel = m_mode == Mode::Ready && m_cancelable;
    m_cancelButton->setVisible(withCancel);
    m_buttonRow->setVisible(m_mode != Mode::Downloading);
    static_cast<QHBoxLayout*>(m_buttonRow->layout())
        ->setSpacing(withCancel ? truncated(kButtonSpacing * s) : 0);
    placeCentred(m_buttonRow, panelWidth,
                 truncated((withCancel ? kButtonRowY : kButtonRowYAlone) * s));
    update();
}

void AppUpdateDialog::setButtonImage(QPushButton* button, bool hovered)
{
    const char* image = button == m_confirmButton
                            ? (hovered ? kUpdateButtonHoverImage : kUpdateButtonImage)
                            : (hovered ? kCancelButtonHoverImage : kCancelButtonImage);
    button->setIcon(QIcon(ImagePixmapCache::loadLocal(image)));
}

void AppUpdateDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    relayout();
}

void AppUpdateDialog::updateBackground(const QSize& card)
{
    const double ratio = devicePixelRatioF();
    if (!m_background.isNull() && m_backgroundSize == card
        && std::abs(m_backgroundRatio - ratio) <= kRatioTolerance)
        return;
    const QPixmap image = ImagePixmapCache::loadLocal(kBackgroundImage);
    if (image.isNull()) {
        m_background = {};
        return;
    }
    m_background = image.scaled(DesignScale::roundAway(card.width() * ratio),
                                DesignScale::roundAway(card.height() * ratio),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_background.setDevicePixelRatio(ratio);
    m_backgroundSize = card;
    m_backgroundRatio = ratio;
}

void AppUpdateDialog::paintEvent(QPaintEvent* event)
{
    OverlayDialog::paintEvent(event);
    const Metrics m = layoutMetrics();
    if (m.card.width() <= 0 || m.card.height() <= 0)
        return;
    updateBackground(m.card.size());
    if (m_background.isNull())
        return;

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    painter.drawPixmap(m.card.topLeft(), m_background);
    if (m_mode == Mode::Downloading && event->region().intersects(m.repaint)) {
        paintProgressBar(painter, QRectF(m.bar), m_progress);
        paintProgressText(painter, m, m_progress);
    }
}

void AppUpdateDialog::paintProgressBar(QPainter& painter, const QRectF& bar, int percent) const
{
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTrackColour);
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    if (percent <= 0)
        return;
    const double fillWidth = percent * bar.width() / 100;
    if (fillWidth < 1)
        return;

    const QRectF fill(bar.left(), bar.top(), fillWidth, bar.height());
    painter.save();
    QPainterPath clip;
    const double radius = std::min(fillWidth, bar.height()) / 2;
    clip.addRoundedRect(fill, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);

    const double k = bar.height() * kFillSlant * 0.5;
    QLinearGradient body(QPointF(fill.center().x() + k, fill.top()),
                         QPointF(fill.center().x() - k, fill.top() + fill.height()));
    body.setColorAt(0, kFillStart);
    body.setColorAt(1, kFillEnd);
    painter.fillRect(fill, body);

    QLinearGradient sheen(QPointF(fill.left(), fill.center().y()),
                          QPointF(fill.right(), fill.center().y()));
    const QColor clearWhite = Palette::withAlpha(Palette::kWhite, 0);
    sheen.setColorAt(0, clearWhite);
    sheen.setColorAt(kSheenStop, clearWhite);
    sheen.setColorAt(1, Palette::withAlpha(Palette::kWhite, kSheenAlpha));
    painter.fillRect(fill, sheen);
    painter.restore();
}

void AppUpdateDialog::paintProgressText(QPainter& painter, const Metrics& m, int percent) const
{
    painter.setFont(m.progressFont);
    painter.setPen(Palette::kWhite);
    painter.drawText(m.text, Qt::AlignLeft | Qt::AlignVCenter, kDownloadingText);

    const QFontMetrics metrics(m.progressFont);
    const QString number = QString::number(percent);
    const QString sign = "%";
    const int numberLeft = m.text.right() - metrics.horizontalAdvance(sign)
                           - metrics.horizontalAdvance(number) - m.gap + 1;
    const int signLeft = numberLeft + metrics.horizontalAdvance(number) + m.gap;
    const int height = m.text.height();
    painter.drawText(QRect(numberLeft, m.text.top(), metrics.horizontalAdvance(number), height),
                     Qt::AlignLeft | Qt::AlignVCenter, number);
    painter.drawText(QRect(signLeft, m.text.top(), metrics.horizontalAdvance(sign), height),
                     Qt::AlignLeft | Qt::AlignVCenter, sign);
}

bool AppUpdateDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_confirmButton || watched == m_cancelButton) {
        if (event->type() == QEvent::Enter)
            setButtonImage(static_cast<QPushButton*>(watched), true);
        else if (event->type() == QEvent::Leave)
            setButtonImage(static_cast<QPushButton*>(watched), false);
    }
    return OverlayDialog::eventFilter(watched, event);
}

void AppUpdateDialog::onConfirmClicked()
{
    if (m_mode == Mode::UpToDate) {
        writeLog(LogInfo, kTag, "user clicked confirm");
    } else {
        reportClick(m_cancelable ? ElementId::OptionalUpdateInstallBtn
                                 : ElementId::ForceUpdateInstallBtn,
                    PageId::AppUpdate, pageSession());
        writeLog(LogInfo, kTag, "user clicked update");
        m_confirmButton->setEnabled(false);
    }
    const Callback confirm = m_onConfirm;
    hide();
    if (confirm)
        confirm();
}

void AppUpdateDialog::onCancelClicked()
{
    writeLog(LogInfo, kTag, "user clicked cancel");
    if (m_mode == Mode::Ready && m_cancelable)
        reportClick(ElementId::OptionalUpdateCancelBtn, PageId::AppUpdate, pageSession());
    const Callback cancel = m_onCancel;
    hide();
    if (cancel)
        cancel();
}
