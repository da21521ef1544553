#include "settings/debug/DumpEntryRow.h"

#include "ui/style/Palette.h"
#include "ui/toast/ToastWidget.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace lumiaro {

namespace {

constexpr int kNarrowKeyColumn = 33;
constexpr int kNarrowElide = 20;
constexpr int kKeyGap = 12;
constexpr int kKeyRectGap = 13;

}

DumpEntryRow::DumpEntryRow(QString key, QString value, QString copyText, QWidget* parent)
    : QWidget(parent)
    , m_copyText(std::move(copyText))
    , m_key(std::move(key))
    , m_value(std::move(value))
{
}

void DumpEntryRow::setFonts(const QFont& keyFont, const QFont& valueFont)
{
    m_keyFont = keyFont;
    m_valueFont = valueFont;
    update();
}

void DumpEntryRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QGuiApplication::clipboard()->setText(m_copyText);
    ToastWidget::show(window(), QStringLiteral("已复制本行"));
    event->accept();
}

void DumpEntryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int k = 2 * w / 5;
    painter.setFont(m_keyFont);
    painter.setPen(Palette::kInkHint);
    const int keyWidth = k < kNarrowKeyColumn ? kNarrowElide : k - kKeyGap;
    painter.drawText(QRect(0, 0, std::max(0, k - kKeyRectGap), height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(m_keyFont).elidedText(m_key, Qt::ElideMiddle, keyWidth));
    painter.setFont(m_valueFont);
    painter.setPen(Palette::kInk);
    painter.drawText(QRect(k, 0, std::max(0, w - 1 - k), height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(m_valueFont)
                         .elidedText(m_value, Qt::ElideMiddle, std::max(kNarrowElide, w - k)));
}

}
