#pragma once

#include <QIcon>
#include <QObject>

class QAbstractButton;

/// Swaps a button's icon while the pointer is over it. A child of that button.
class HoverIconFilter : public QObject {
    Q_OBJECT
public:
    HoverIconFilter(QAbstractButton* button, QIcon normal, QIcon hover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* m_button;
    QIcon m_normal;
    QIcon m_hover;
};
