/*
 * Turns the server's items into one rich-text label each, plus a plain label for the description,
 * and stacks them in the frame. setContent replaces the labels but gives them no geometry, so
 * updateLayout has to run after it. updateLayout also sets the scale that the base class paints
 * with.
 */
#include "commerce/views/CoinHoverBubbleWidget.h"

#include "commerce/views/ShopStyle.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QColor>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace {

// Design pixels.
constexpr int kMargin = 15;
constexpr int kFont = 16;
constexpr int kLineGap = 2;
constexpr int kSeparatorAbove = 12;
constexpr int kSeparatorBelow = 8;

}

CoinHoverBubbleWidget::CoinHoverBubbleWidget(QWidget* parent)
    : BalanceBubbleFrame(parent)
{
}

// The title is cream and only the content takes the item's colour; a name that is no valid colour
// falls back to cream. The font family is applied only when the item has a title and a valid
// colour. Title and content are escaped, since the label reads its text as HTML.
QString CoinHoverBubbleWidget::itemText(const commerce::CoinBubbleItem& item,
                                        const QString& fontFamily)
{
    const bool valid = QColor::isValidColorName(item.color);
    const QString colour = valid ? item.color : StyleSheet::colour(Palette::kCreamText);
    const QString font = !item.title.isEmpty() && valid && !fontFamily.isEmpty()
                             ? QStringLiteral("font-family:\"%1\";").arg(fontFamily)
                             : QString();
    const QString title = item.title.toHtmlEscaped();
    const QString content = item.content.toHtmlEscaped();
    if (!item.title.isEmpty() && !item.content.isEmpty())
        return "<span style='color:" + StyleSheet::colour(Palette::kCreamText) + "'>" + title
               + QStringLiteral("：</span><span style='") + font + QStringLiteral("color:") + colour
               + QStringLiteral("'>") + content + QStringLiteral("</span>");
    if (!item.title.isEmpty())
        return "<span style='color:" + StyleSheet::colour(Palette::kCreamText) + "'>" + title
               + QStringLiteral("</span>");
    if (!item.content.isEmpty())
        return QStringLiteral("<span style='") + font + QStringLiteral("color:") + colour
               + QStringLiteral("'>") + content + QStringLiteral("</span>");
    // An item with neither part still gets a label from setContent and so takes up a line.
    return {};
}

void CoinHoverBubbleWidget::setContent(const std::vector<commerce::CoinBubbleItem>& items,
                                       const QString& description)
{
    qDeleteAll(m_itemLabels);
    m_itemLabels.clear();
    delete m_descriptionLabel;
    m_descriptionLabel = nullptr;
    FontManager::loadFonts();
    const QString family = FontManager::family(1);
    for (const commerce::CoinBubbleItem& item : items) {
        auto* label = new QLabel(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextFormat(Qt::RichText);
        label->setStyleSheet(ShopStyle::coinBubbleItem());
        label->setText(itemText(item, family));
        m_itemLabels.append(label);
        // A child added to a parent already on show stays hidden until it is shown itself.
        label->show();
    }
    if (!description.isEmpty()) {
        m_descriptionLabel = new QLabel(description, this);
        m_descriptionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_descriptionLabel->setStyleSheet(StyleSheet::label(Palette::kShopBubbleText));
        m_descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_descriptionLabel->show();
    }
}

void CoinHoverBubbleWidget::updateLayout(const QWidget* scaleSource)
{
    // The scale comes first, because px reads it for the sizes below.
    setScale(DesignScale::scale(scaleSource));
    // With nothing to say the bubble collapses. A later layout with content gives it a size again
    // but does not show it; that is left to the caller.
    if (m_itemLabels.isEmpty() && !m_descriptionLabel) {
        collapse();
        return;
    }
    const int arrow = px(kArrowHeight);
    const int margin = px(kMargin);
    const QFont f0 = FontManager::font(0, px(kFont));
    const int line = QFontMetrics(f0).height();
    const int gap = px(kLineGap);
    int widest = 0;
    for (QLabel* label : m_itemLabels) {
        label->setFont(f0);
        widest = std::max(widest, label->sizeHint().width());
    }
    if (m_descriptionLabel) {
        m_descriptionLabel->setFont(f0);
        widest = std::max(widest, m_descriptionLabel->sizeHint().width());
    }
    const bool separator = !m_itemLabels.isEmpty() && m_descriptionLabel;
    const int x = margin;
    // With scale 1, a line height of 20, two items and a description, the items start at 21 and
    // 43, the separator is at 75, the description starts at 84 and the bubble is 119 high.
    int y = margin + arrow;
    for (QLabel* label : m_itemLabels) {
        label->setGeometry(x, y, widest, line);
        y += line + gap;
    }
    // The last item leaves a gap behind it that belongs only between lines.
    if (!m_itemLabels.isEmpty())
        y -= gap;
    setSeparator(separator, x, x + widest, y + px(kSeparatorAbove));
    if (separator)
        y += px(kSeparatorAbove) + px(kSeparatorBelow) + 1;
    if (m_descriptionLabel) {
        m_descriptionLabel->setGeometry(x, y, widest, line);
        y += line;
    }
    setFixedSize(2 * margin + widest, y + margin);
    update();
}
