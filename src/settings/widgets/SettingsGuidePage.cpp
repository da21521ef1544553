#include "settings/widgets/SettingsGuidePage.h"

#include "settings/widgets/DesignPx.h"
#include "settings/widgets/SettingsGuideContent.h"
#include "settings/widgets/SettingsRowStyle.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QScrollArea>

namespace lumiaro {

using settings::px;

namespace {

constexpr double kDesignWidth = 720.0;

}

SettingsGuidePage::SettingsGuidePage(SettingsGuideContent* content)
    : m_content(content)
    , m_scrollArea(new QScrollArea(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(StyleSheet::fill(Palette::kCream));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setStyleSheet(settings::guideScrollStyleSheet());
    if (m_content) {
        m_content->setParent(m_scrollArea->viewport());
        m_scrollArea->setWidget(m_content);
        m_content->show();
        // Rows that come or go while the page is open need room, or lose it.
        connect(m_content, &SettingsGuideContent::contentSizeChanged, this,
                &SettingsGuidePage::fitContent);
    }
}

void SettingsGuidePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!rect().isValid() || !m_content)
        return;
    m_scale = width() / kDesignWidth;
    const int left = px(33, m_scale, 0);
    const int right = px(47, m_scale, 0);
    const int top = px(34, m_scale, 0);
    const int bottom = px(8, m_scale, 0);
    m_scrollArea->setGeometry(left, top, std::max(0, width() - right - left),
                              std::max(0, height() - bottom - top));
    fitContent();
}

void SettingsGuidePage::fitContent()
{
    if (!m_content || !rect().isValid())
        return;
    m_content->applyScale(m_scale);
    const QSize size = m_content->contentSize(m_scale);
    m_content->resize(std::min(size.width(), m_scrollArea->width()), size.height());
}

}
