#include "settings/dialog/SettingsBreadcrumbBar.h"

#include "settings/dialog/SettingsDialogStyle.h"
#include "settings/widgets/DesignPx.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace lumiaro {

using settings::px;

namespace {

/// The ">" between two levels.
class ChevronWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::kInkHint, std::max(1, height() / 9), Qt::SolidLine,
                            Qt::SquareCap, Qt::BevelJoin));
        const double cx = width() / 2.0;
        const double cy = height() / 2.0;
        const QPointF tip(cx + 0.3 * cy, cy);
        painter.drawLine(QPointF(cx - 0.3 * cy, cy - 0.7 * cy), tip);
        painter.drawLine(tip, QPointF(cx - 0.3 * cy, cy + 0.7 * cy));
    }
};

}

SettingsBreadcrumbBar::SettingsBreadcrumbBar(QWidget* parent)
    : QWidget(parent)
{
    setStyleSheet(StyleSheet::clear());
}

void SettingsBreadcrumbBar::setPath(const QStringList& titles)
{
    m_titles = titles;
    rebuildLabels();
    if (!m_titles.isEmpty())
        relayout(m_scale);
}

void SettingsBreadcrumbBar::rebuildLabels()
{
    // A click on a label rebuilds the path from inside that label's own event.
    for (QWidget* old : m_chevrons + QList<QWidget*>(m_labels.begin(), m_labels.end())) {
        old->hide();
        old->deleteLater();
    }
    m_chevrons.clear();
    m_labels.clear();
    for (int i = 0; i < m_titles.size(); ++i) {
        if (i > 0) {
            auto* chevron = new ChevronWidget(this);
            chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
            chevron->show();
            m_chevrons.append(chevron);
        }
        auto* label = new QLabel(m_titles[i], this);
        if (i == m_titles.size() - 1) {
            label->setStyleSheet(StyleSheet::label(Palette::kInk));
        } else {
            label->setCursor(Qt::PointingHandCursor);
            label->setAttribute(Qt::WA_Hover);
            label->setStyleSheet(SettingsDialogStyle::breadcrumbLink());
            label->installEventFilter(this);
        }
        label->show();
        m_labels.append(label);
    }
}

QSize SettingsBreadcrumbBar::relayout(double scale)
{
    m_scale = scale;
    if (m_labels.isEmpty()) {
        resize(0, 0);
        return {0, 0};
    }
    const int fontPx = px(20, scale, 10);
    const int h = std::max(fontPx, px(29, scale, 10));
    const int gap = px(8, scale, 1);
    const int chevronWidth = px(8, scale, 2);
    const int spacing = px(1.1, scale, 1);
    int x = 0;
    for (int i = 0; i < m_labels.size(); ++i) {
        if (i > 0) {
            m_chevrons[i - 1]->setGeometry(x + gap, (h - fontPx) / 2 + 2, chevronWidth, fontPx);
            x += 2 * gap + chevronWidth;
        }
        QLabel* label = m_labels[i];
        const bool last = i == m_labels.size() - 1;
        QFont font = FontManager::font(last ? FontManager::Medium : FontManager::Regular, fontPx);
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        label->setFont(font);
        label->adjustSize();
        label->move(x, (h - label->height()) / 2);
        x += label->width();
    }
    resize(x, h);
    return {x, h};
}

bool SettingsBreadcrumbBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const int index = m_labels.indexOf(qobject_cast<QLabel*>(watched));
        if (index >= 0 && index < m_labels.size() - 1) {
            emit levelClicked(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}
