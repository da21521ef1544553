#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

namespace lumiaro {

/// The gender drop-down's list: a white panel with a soft shadow; a press anywhere closes it.
class GenderMenuPopup : public QWidget {
    Q_OBJECT
public:
    GenderMenuPopup(QWidget* parent, QStringList items,
                    std::function<void(const QString&)> onSelected);

    void setScale(double scale) { m_scale = scale; }
    double scale() const { return m_scale; }
    /// Shows it under `button`, which the same click must not reopen.
    void openBelow(QWidget* button);
    /// Item `index` in the popup's own coordinates.
    QRect itemRect(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int d(double length) const;
    int itemAt(QPoint position) const;

    QStringList m_items;
    std::function<void(const QString&)> m_onSelected;
    QWidget* m_button = nullptr;
    double m_scale = 1.0;
    int m_hovered = -1;
};

}
