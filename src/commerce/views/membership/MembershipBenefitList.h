#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

class MappedImageTextWidget;
class QLabel;
class QScrollArea;

/// A titled list of short benefit texts in two columns on a tinted panel, scrolling when it has
/// more rows than it may show. "[coin]" and "[token]" in a text are drawn as their badges. Built
/// empty and hidden; it shows itself when a build finds items.
class MembershipBenefitList : public QWidget {
public:
    explicit MembershipBenefitList(QWidget* parent = nullptr);

    void configure(int maxRows, const QPixmap& title, const QColor& first, const QColor& second);
    /// Nothing when both are what the list holds.
    void setItems(const QStringList& items, int maxRows);
    void requestRelayout();

    const QStringList& items() const { return m_items; }
    int maxVisibleRows() const { return m_maxVisibleRows; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    /// How many full builds have run; texts swapped in place do not count.
    int buildCount() const { return m_buildCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    bool updateTextsInPlace(int width);
    void clearItems();
    QWidget* createItem(const QString& text, int columnWidth, int textWidth);
    void setUpdates(bool enabled);

    QLabel* m_title = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_content = nullptr;
    QPixmap m_divider;
    QColor m_first;
    QColor m_second;
    QStringList m_items;
    int m_maxVisibleRows = 3;
    bool m_relayoutPending = false;
    QStringList m_builtItems;
    int m_builtWidth = -1;
    int m_builtVisibleRows = 0;
    QList<MappedImageTextWidget*> m_texts;
    int m_buildCount = 0;
};
