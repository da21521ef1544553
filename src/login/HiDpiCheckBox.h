#pragma once

#include <QCheckBox>
#include <QPixmap>

/// A check box that is only its two pictures, centred; no text and no native indicator.
class HiDpiCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit HiDpiCheckBox(QWidget* parent = nullptr);

    void setPixmaps(const QPixmap& unchecked, const QPixmap& checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    /// The whole box answers clicks, not just the space of an indicator.
    bool hitButton(const QPoint& position) const override;

private:
    QPixmap m_unchecked;
    QPixmap m_checked;
};
