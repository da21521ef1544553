#pragma once

#include "ui/strips/StripStyle.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

class QPushButton;

/// The minimize, maximize and close buttons in a page's top right corner. It only asks; the page
/// sizes it and passes the requests on.
class WindowControlWidget : public QWidget {
    Q_OBJECT
public:
    explicit WindowControlWidget(QWidget* parent = nullptr);

    void setMaximizedState(bool maximized);

signals:
    void minimizeRequested();
    void maximizeRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* addButton(const char* name, StripStyle::Tint tint,
                           void (WindowControlWidget::*request)());

    QPushButton* m_minimize;
    QPushButton* m_maximize;
    QPushButton* m_close;
    QIcon m_maximizeIcon;
    QIcon m_restoreIcon;
    QPixmap m_background;
};
