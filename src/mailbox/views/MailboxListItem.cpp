/*
 * Builds one clickable row from a site message and keeps its selected and unread state. Two labels
 * carry the texts, while the icon, the dot, the selection picture and the bottom line are painted.
 * relayout() places and elides the texts and ends in rescale(), which makes the copies that
 * paintEvent() draws. The source pixmaps stay untouched, so the copies can be made again at any
 * size. Setters change the look alone; a click is reported and then passed on through clicked().
 */
#include "mailbox/views/MailboxListItem.h"

#include "core/log/Log.h"
#include "mailbox/views/MailboxReport.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>

namespace {

constexpr const char* kTag = "MailboxListItem";
constexpr const char* kPlaceholder = ":/Lumiaro/resources/icon_mailbox_item_placeholder.png";
constexpr const char* kSelected = ":/Lumiaro/resources/icon_mailbox_item_selected.png";

// Design pixels of a row.
constexpr double kPadding = 15;
constexpr double kTextGap = 10;
constexpr double kIcon = 50;
constexpr double kTitleTop = 20.5;
constexpr double kTitleHeight = 21;
constexpr double kPreviewTop = 48.42;
constexpr double kPreviewHeight = 22;
constexpr double kIconFromRight = 65;
constexpr double kDotLeft = 38;
constexpr double kDotTop = 4;
constexpr double kDot = 8;

}

MailboxListItem::MailboxListItem(const nexo::qz::common::SiteMsgInfo& message, QWidget* parent)
    : QWidget(parent)
    , m_title(QString::fromStdString(message.title()))
    , m_preview(previewOf(QString::fromStdString(message.content())))
    , m_iconUrl(QString::fromStdString(message.icon_url()))
    , m_messageId(message.msg_id())
    , m_unread(message.status() == nexo::qz::common::SITE_MSG_STATUS_UNREAD)
    , m_titleLabel(new QLabel(this))
    , m_previewLabel(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    setCursor(Qt::PointingHandCursor);
    // Titles and bodies come from the server: plain text only.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_previewLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setText(m_title);
    applyStyles();
    m_selectedBackground = QPixmap(kSelected);
    // The placeholder stands until the icon arrives, and stays for good when the URL is empty or
    // the load fails.
    m_icon = QPixmap(kPlaceholder);
    rescale();
    if (!m_iconUrl.isEmpty()) {
        // The load may end after the row is gone; the guard is then null and the result is
        // dropped.
        QPointer<MailboxListItem> guard(this);
        loadPixmap(ImageRequest::fromSource(m_iconUrl), this,
                   [guard](const QPixmap& pixmap, const ImageResult& result) {
                       if (!guard || result.error != ImageError::None || pixmap.isNull())
                           return;
                       guard->m_icon = pixmap;
                       guard->m_icon.setDevicePixelRatio(guard->devicePixelRatioF());
                       guard->rescale();
                       guard->update();
                   });
    }
    // Gives the preview label its first text, which needs the font and the width to be elided.
    relayout();
}

// The pattern takes a real line feed and the two characters backslash and n. A run of them, even
// mixed, becomes one space: three breaks between "a" and "b" give "a b". The expression is static,
// so it is compiled once for all rows.
QString MailboxListItem::previewOf(const QString& content)
{
    static const QRegularExpression lineBreaks(QStringLiteral("(?:\\\\n|\n)+"));
    QString preview = content;
    return preview.replace(lineBreaks, QStringLiteral(" "));
}

// Covers the label colours; the selected background is paintEvent()'s part, which is why
// setSelected() also calls update().
void MailboxListItem::applyStyles()
{
    if (m_selected) {
        m_titleLabel->setStyleSheet(StyleSheet::label(Palette::kWhite));
        m_previewLabel->setStyleSheet(StyleSheet::label(Palette::kMailboxSelectedPreview));
    } else {
        m_titleLabel->setStyleSheet(StyleSheet::label(Palette::kMailboxHeading));
        m_previewLabel->setStyleSheet(StyleSheet::label(Palette::kInkMuted));
    }
}

void MailboxListItem::setSelected(bool selected)
{
    m_selected = selected;
    applyStyles();
    update();
}

// Changes this row alone. Besides hiding the dot it turns the red-point value of later reports
// from "1" to "0".
void MailboxListItem::clearUnread()
{
    m_unread = false;
    update();
}

// Sends a report at each call and remembers nothing, so keeping a row from being counted twice is
// up to the caller.
void MailboxListItem::reportExposure()
{
    if (!mailboxreport::expose(this, ElementId::EmailItem,
                               mailboxreport::params(m_messageId, m_unread ? "1" : "0"))) {
        writeLog(LogWarning, kTag, "expose email_item failed");
        return;
    }
    writeLog(LogInfo, kTag, "expose email_item, email_id=%lld",
             static_cast<long long>(m_messageId));
}

void MailboxListItem::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts on release, with the left button and still inside the row; dragging out
    // before letting go cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Reported before clicked() is emitted, since a receiver may call clearUnread() and the
        // report must carry the state the user clicked on. A failed report doesn't hold the signal
        // back.
        if (mailboxreport::click(this, ElementId::EmailItem,
                                 mailboxreport::params(m_messageId, m_unread ? "1" : "0")))
            writeLog(LogInfo, kTag, "click email_item, email_id=%lld",
                     static_cast<long long>(m_messageId));
        else
            writeLog(LogWarning, kTag, "click email_item failed");
        emit clicked(this);
    }
    // The row is still used after the signal, so a receiver must not delete it directly;
    // deleteLater() is fine.
    QWidget::mouseReleaseEvent(event);
}

void MailboxListItem::paintEvent(QPaintEvent*)
{
    const double s = DesignScale::scale(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected && !m_scaledSelectedBackground.isNull())
        painter.drawPixmap(0, 0, m_scaledSelectedBackground);
    // Measured from the right edge: at scale 1 a row 300 wide has its icon from 235 to 285, which
    // leaves the same 15 as the left padding.
    const QPointF iconAt(width() - kIconFromRight * s, kTitleTop * s);
    if (!m_scaledIcon.isNull())
        painter.drawPixmap(iconAt, m_scaledIcon);
    // The dot is placed relative to the icon's corner, so without an icon it isn't drawn either.
    if (m_unread && !m_scaledIcon.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::kUnreadMark);
        painter.drawEllipse(
            QRectF(iconAt.x() + kDotLeft * s, iconAt.y() + kDotTop * s, kDot * s, kDot * s));
    }
    if (!m_selected) {
        painter.setPen(QPen(Palette::kMailboxRowRim, 1));
        // Half a pixel up puts the one-pixel line in the middle of the last pixel row; on the edge
        // itself half of it would be cut off.
        painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
}

void MailboxListItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MailboxListItem::relayout()
{
    const DesignScale::Scaler px(this);
    // At scale 1 and width 300 this gives 300 - 30 - 10 - 50 = 210, so the text ends at 225, 10
    // before the icon. A row too narrow gets 0 instead of a negative width.
    const int textWidth = std::max(0, width() - 2 * px(kPadding) - px(kTextGap) - px(kIcon));
    m_titleLabel->setGeometry(px(kPadding), px(kTitleTop), textWidth, px(kTitleHeight));
    m_titleLabel->setFont(FontManager::font(FontManager::Medium, px(20)));
    const QFont previewFont = FontManager::font(FontManager::Regular, px(16));
    m_previewLabel->setGeometry(px(kPadding), px(kPreviewTop), textWidth, px(kPreviewHeight));
    m_previewLabel->setFont(previewFont);
    // Elided from the full m_preview each time, not from the label's text, so a row that grows
    // wider shows the hidden words again.
    m_previewLabel->setText(
        QFontMetrics(previewFont).elidedText(m_preview, Qt::ElideRight, textWidth));
    rescale();
}

// Sizes are in device pixels and the ratio is set on the copy, which keeps it sharp and at its
// logical size. With a null source or an empty size the previous copy stays.
void MailboxListItem::rescale()
{
    const DesignScale::Scaler px(this);
    const double ratio = devicePixelRatioF();
    const int side = px(kIcon);
    if (side > 0 && !m_icon.isNull()) {
        const int physical = DesignScale::roundAway(side * ratio);
        m_scaledIcon =
            m_icon.scaled(physical, physical, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_scaledIcon.setDevicePixelRatio(ratio);
    }
    // Stretched to the whole row without regard to proportions, so it has to be made again
    // whenever the row's size changes; relayout() sees to that.
    if (!m_selectedBackground.isNull() && !size().isEmpty()) {
        m_scaledSelectedBackground = m_selectedBackground.scaled(
            size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaledSelectedBackground.setDevicePixelRatio(ratio);
    }
}
