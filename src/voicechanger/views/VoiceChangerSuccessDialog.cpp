/*
 * Shows a card and lays it out by hand, without Qt layouts. The constructor creates the widgets
 * once; relayout then derives the card's geometry, fonts, pictures and style sheets from the
 * dialog's current size, and runs again on a resize or a new setting name. Positions are written
 * for a card 820 wide and multiplied by one factor. A click on the guide picture opens a second
 * layer above the card, placed by layoutOverlay, and the next click closes it. A small QObject at
 * the end wraps the same dialog with other texts.
 */
#include "voicechanger/views/VoiceChangerSuccessDialog.h"

#include "audio/ui/ScaledPixmap.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "voicechanger/views/VoiceChangerStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace lumiaro {

namespace {

// The card measures 820 x 920 in a window of 1920 x 1080, and relayout keeps that proportion when
// it derives the width. The minimums share it: 420 * 920 / 820 is about 471.
constexpr double kDesignWidth = 820;
constexpr double kDesignHeight = 920;
constexpr double kWindowWidth = 1920;
constexpr double kWindowHeight = 1080;
constexpr int kMinWidth = 420;
constexpr int kMinHeight = 471;
constexpr double kPreviewShare = 0.85;
constexpr int kPreviewMin = 100;
constexpr const char* kTipIcon = ":/Lumiaro/resources/icon_voice_changer_success_tip.png";
// Used in two ways: relayout fills `@path`, %1 and %2 for the label, while plainPath strips the
// tags and fills %2 alone. So %1 must stay inside the tag and %2 outside it.
constexpr const char* kPathTemplate =
    "<span style='color:@path; font-size:%1px;'>设置&nbsp;&nbsp;→&nbsp;&nbsp;音频&nbsp;&nbsp;→"
    "&nbsp;&nbsp;语音聊天&nbsp;&nbsp;→&nbsp;&nbsp;%2&nbsp;&nbsp;→&nbsp;&nbsp;CABLE output&nbsp;"
    "&nbsp;→&nbsp;&nbsp;保存设置</span>";

int px(double n, double unit)
{
    return int(std::lround(n * unit));
}

QLabel* makeLabel(QWidget* parent, const QString& text, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(alignment);
    return label;
}

/// The picture scaled to `size` logical pixels with rounded, transparent corners, drawn at the
/// device pixel ratio `ratio` so that it stays sharp on a scaled screen.
QPixmap roundedPicture(const QString& path, QSize size, double radius, double ratio)
{
    QPixmap source(path);
    if (source.isNull() || size.isEmpty())
        return {};
    // The pixmap holds device pixels, but once its ratio is set QPainter works in logical ones:
    // 524 x 460 at ratio 2 is stored as 1048 x 920 and still drawn as 524 x 460. That is why the
    // source is scaled to out.size() while the clip uses `size`.
    QPixmap out(size * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(QPoint(0, 0), size),
                       source.scaled(out.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return out;
}

}

// relayout and resizeEvent use the child widgets without a null check, so the constructor creates
// them all before the first layout.
VoiceChangerSuccessDialog::VoiceChangerSuccessDialog(QWidget* parent)
    : OverlayDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);

    m_panel = new QWidget(this);
    // The selector in relayout matches this name and limits the card's look to the panel; the two
    // must change together.
    m_panel->setObjectName(QStringLiteral("voiceChangerSuccessPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto* shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(24);
    shadow->setColor(Palette::kDialogShadow);
    shadow->setOffset(0, 4);
    m_panel->setGraphicsEffect(shadow);

    const Qt::Alignment centred = Qt::AlignCenter;
    m_title = makeLabel(m_panel, QStringLiteral("变声驱动设置"), centred);
    m_subtitle = makeLabel(m_panel, QStringLiteral("已成功应用所选音色"), centred);
    m_hint =
        makeLabel(m_panel, QStringLiteral("需在游戏内完成设置，变声效果方可正常生效。"), centred);
    m_tipIcon = new QLabel(m_panel);
    m_stepsTitle = makeLabel(m_panel, QStringLiteral("通用设置步骤（以锋线誓约为例）"),
                             Qt::AlignLeft | Qt::AlignVCenter);
    m_guide = new QLabel(m_panel);
    m_guide->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so eventFilter waits for the mouse release instead.
    m_guide->installEventFilter(this);
    m_path = makeLabel(m_panel, QString(), centred);
    m_path->setTextFormat(Qt::RichText);
    m_footnote = makeLabel(
        m_panel, QStringLiteral("找到语音/麦克风相关设置即可，不同游戏设置入口名称略有差异"),
        centred);
    m_confirm = new QPushButton(QStringLiteral("我知道了"), m_panel);
    m_confirm->setCursor(Qt::PointingHandCursor);
    connect(m_confirm, &QPushButton::clicked, this, &VoiceChangerSuccessDialog::dismiss);

    // A child of the dialog and not of the panel, so that it can cover the whole dialog and lie
    // above the card.
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("voiceChangerSuccessPreviewOverlay"));
    m_overlay->setAttribute(Qt::WA_StyledBackground);
    m_overlay->setStyleSheet(StyleSheet::fill(Palette::kVoiceSuccessOverlay,
                                              "QWidget#voiceChangerSuccessPreviewOverlay"));
    m_overlay->setCursor(Qt::PointingHandCursor);
    m_overlay->hide();
    m_overlay->installEventFilter(this);
    m_overlayImage = new QLabel(m_overlay);
    m_overlayImage->setAlignment(Qt::AlignCenter);

    relayout();
}

void VoiceChangerSuccessDialog::setTitle(const QString& text)
{
    m_title->setText(text);
}

void VoiceChangerSuccessDialog::setSubtitle(const QString& text)
{
    m_subtitle->setText(text);
}

void VoiceChangerSuccessDialog::setHint(const QString& text)
{
    m_hint->setText(text);
}

void VoiceChangerSuccessDialog::setSettingItemName(const QString& name)
{
    // The path's width depends on the name, so a new name needs a new layout. The title, subtitle
    // and hint sit in boxes sized without regard to their text, so their setters leave the layout
    // alone.
    if (name == m_settingItemName)
        return;
    m_settingItemName = name;
    relayout();
}

QString VoiceChangerSuccessDialog::plainPath() const
{
    QString plain = QString::fromUtf8(kPathTemplate);
    plain.replace(QStringLiteral("&nbsp;&nbsp;"), QStringLiteral("  "));
    // Removing the tags also removes %1, which leaves %2 as the lowest place for arg(). With the
    // default name the result is "设置  →  音频  →  语音聊天  →  输入设备  →  CABLE output  →  保存设置". The name
    // goes in last, so the pattern cannot cut anything out of it.
    plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return plain.arg(m_settingItemName);
}

bool VoiceChangerSuccessDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_guide) {
            // resizeEvent skips a hidden overlay, so its geometry may be out of date and is set
            // before it is shown.
            layoutOverlay();
            m_overlay->raise();
            m_overlay->show();
            return true;
        }
        if (watched == m_overlay) {
            m_overlay->hide();
            return true;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

void VoiceChangerSuccessDialog::mousePressEvent(QMouseEvent* event)
{
    // A press that a child ignores travels up to the dialog. The overlay is tested first, so while
    // the preview is open a press beside the card closes the preview and not the whole dialog.
    if (m_overlay->isVisible()) {
        m_overlay->hide();
        return;
    }
    if (!m_panel->geometry().contains(event->pos())) {
        dismiss();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VoiceChangerSuccessDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    relayout();
    if (m_overlay->isVisible())
        layoutOverlay();
}

void VoiceChangerSuccessDialog::layoutOverlay()
{
    m_overlay->setGeometry(rect());
    // A dialog of 1920 x 1080 gives a box of 1632 x 918 logical pixels. The picture is fitted into
    // that box in device pixels, then its logical size is used to centre it.
    const QSize box(std::max(kPreviewMin, int(std::lround(kPreviewShare * width()))),
                    std::max(kPreviewMin, int(std::lround(kPreviewShare * height()))));
    const QPixmap picture(QString::fromUtf8(kGuidePicture));
    if (picture.isNull()) {
        m_overlayImage->clear();
        m_overlayImage->setGeometry(rect());
        return;
    }
    const double ratio = devicePixelRatioF();
    QPixmap scaled = picture.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    const QSize shown = scaled.deviceIndependentSize().toSize();
    m_overlayImage->setPixmap(scaled);
    m_overlayImage->setGeometry((width() - shown.width()) / 2, (height() - shown.height()) / 2,
                                shown.width(), shown.height());
}

// Works from top to bottom; from the guide down, each part starts below the one before, so a part
// held at its minimum height pushes the rest down. It changes child widgets and not the dialog's
// own size, so resizeEvent can call it without starting another resize.
void VoiceChangerSuccessDialog::relayout()
{
    int w = int(std::lround(width() * kDesignWidth / kWindowWidth));
    int h = int(std::lround(height() * kDesignHeight / kWindowHeight));
    // Shrinks whichever side is too long: a dialog of 1920 x 540 first gives 820 x 460, then w
    // becomes 410 and the minimum lifts it to 420. The division is in floating point, so a zero
    // height gives infinity or NaN and the minimums still apply.
    if (double(w) / h > kDesignWidth / kDesignHeight)
        w = int(std::lround(h * kDesignWidth / kDesignHeight));
    else
        h = int(std::lround(w * kDesignHeight / kDesignWidth));
    w = std::max(w, kMinWidth);
    h = std::max(h, kMinHeight);
    const double b = w / kDesignWidth;

    m_panel->setStyleSheet(
        StyleSheet::card(Palette::kWhite, px(16, b), "QWidget#voiceChangerSuccessPanel"));
    const int x0 = px(70, b);
    const int contentWidth = px(679.52, b);

    const int t = std::max(10, px(28, b) - 2);
    QFont titleFont = FontManager::font(FontManager::Bold, t);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, std::max(1, px(5.6, b)));
    m_title->setFont(titleFont);
    m_title->setStyleSheet(StyleSheet::label(Palette::kInk));
    const int titleTop = px(48.05, b);
    m_title->setGeometry(x0, titleTop, contentWidth, std::max(t + 8, px(35.47, b)));

    const int e = std::max(10, px(24, b) - 2);
    const QString bodyStyle = VoiceChangerStyle::successBody(e);
    const int s = std::max(e + 8, px(32, b));
    m_subtitle->setStyleSheet(bodyStyle);
    m_subtitle->setGeometry(x0, titleTop + px(43.47, b), contentWidth, s);
    m_hint->setStyleSheet(bodyStyle);
    m_hint->setGeometry(x0, m_subtitle->geometry().bottom() + 1, contentWidth, s);

    const int stepsTop = titleTop + px(131.47, b);
    const int stepsHeight = std::max(e + 8, px(32.36, b));
    const int tip = px(24, b);
    if (const QPixmap tipPicture = loadScaledPixmap(QString::fromUtf8(kTipIcon), tip, tip);
        !tipPicture.isNull())
        m_tipIcon->setPixmap(tipPicture);
    m_stepsTitle->setStyleSheet(bodyStyle);
    // The label's font() need not carry the style sheet's size before the widget is polished, so
    // the size is set on a copy and the text measured with that.
    QFont stepsFont = m_stepsTitle->font();
    stepsFont.setPixelSize(e);
    const int textWidth =
        QFontMetrics(stepsFont).horizontalAdvance(m_stepsTitle->text()) + px(4, b);
    const int gap = px(10, b);
    const int rowLeft = x0 + (contentWidth - (tip + gap + textWidth)) / 2;
    m_tipIcon->setGeometry(rowLeft, stepsTop + (stepsHeight - tip) / 2, tip, tip);
    m_stepsTitle->setGeometry(rowLeft + tip + gap, stepsTop, textWidth, stepsHeight);

    const QSize guideSize(px(524, b), px(460, b));
    const int guideTop = stepsTop + px(42.36, b);
    m_guide->setGeometry(x0 + (contentWidth - guideSize.width()) / 2, guideTop, guideSize.width(),
                         guideSize.height());
    m_guide->setPixmap(
        roundedPicture(QString::fromUtf8(kGuidePicture), guideSize, 9.31 * b, devicePixelRatioF()));

    const QFont pathFont = FontManager::font(FontManager::Medium, e);
    m_path->setFont(pathFont);
    m_path->setStyleSheet(StyleSheet::clear());
    m_path->setText(StyleSheet::withColours(QString::fromUtf8(kPathTemplate),
                                            {{"path", Palette::kVoiceSuccessPath}})
                        .arg(e)
                        .arg(m_settingItemName));
    // At least as wide as the content, wider for a long name, but 16 design units clear of each
    // card edge. At full size a text of 500 gives 680, one of 700 gives 720 and one of 900 stops
    // at 788.
    const int pathWidth = std::max(
        contentWidth, std::min(QFontMetrics(pathFont).horizontalAdvance(plainPath()) + px(20, b),
                               w - 2 * px(16, b)));
    const int pathTop = m_guide->geometry().bottom() + 1 + px(10, b);
    const int pathHeight = std::max(e + 12, px(41.07, b));
    m_path->setGeometry((w - pathWidth) / 2, pathTop, pathWidth, pathHeight);

    // On the narrowest card px(22, b) - 2 is 9, which the lower bound lifts to 10.
    const int f = std::max(10, px(22, b) - 2);
    m_footnote->setStyleSheet(StyleSheet::label(Palette::kInkHint, f));
    const int footTop = pathTop + pathHeight + px(10, b);
    const int footHeight = std::max(f + 8, px(30, b));
    m_footnote->setGeometry(x0, footTop, contentWidth, footHeight);

    const QSize buttonSize(px(260, b), px(68, b));
    // At full size the guide ends at 681, the path at 732 and the footnote at 772, so the button
    // starts at 800 and not at 756.
    const int buttonTop = std::max(px(755.89, b), footTop + footHeight + px(28, b));
    QFont buttonFont = FontManager::font(FontManager::Medium, std::max(10, px(26, b) - 2));
    const int spacing = std::max(1, px(2.6, b));
    buttonFont.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    m_confirm->setFont(buttonFont);
    m_confirm->setStyleSheet(VoiceChangerStyle::successConfirm(std::max(4, px(10.13, b)), spacing));
    m_confirm->setGeometry((w - buttonSize.width()) / 2, buttonTop, buttonSize.width(),
                           buttonSize.height());

    // The content decides the final height, and the h derived from the dialog has served to limit
    // the width. At full size this is 800 + 68 + 96 = 964.
    const int fittedHeight = buttonTop + buttonSize.height() + px(96, b);
    if (fittedHeight != h)
        h = fittedHeight;
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

MouthSubstituteGuideDialog::MouthSubstituteGuideDialog(QObject* parent)
    : QObject(parent)
{
    // A parent that is not a widget casts to null, and the dialog is then created without a
    // parent.
    m_dialog = new VoiceChangerSuccessDialog(qobject_cast<QWidget*>(parent));
    m_dialog->setTitle(QStringLiteral("嘴替驱动设置"));
    m_dialog->setSubtitle(QStringLiteral("已成功应用AI嘴替"));
    m_dialog->setHint(QStringLiteral("需在游戏内完成设置，嘴替效果方可正常生效。"));
    m_dialog->setSettingItemName(QStringLiteral("输入设备"));
    // The dialog is deleted on closing, and deleteLater removes this object once the event loop
    // runs again. Until then dialog() gives null, because the QPointer has been cleared.
    connect(m_dialog, &QObject::destroyed, this, &QObject::deleteLater);
}

}
