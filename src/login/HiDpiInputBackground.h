#pragma once

#include <QPixmap>
#include <QWidget>

/// The frame picture behind a text input, drawn centred.
class HiDpiInputBackground : public QWidget {
    Q_OBJECT
public:
    explicit HiDpiInputBackground(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& pixmap);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
};
