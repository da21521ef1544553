#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace lumiaro {

/// The prompt over the dimmed screen that offers a restart after the display changed. It
/// deletes itself when answered; a press beside its panel counts as cancel.
class ResolutionChangeDialog : public QWidget {
    Q_OBJECT

public:
    ResolutionChangeDialog();

signals:
    void confirmed();
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void answer(bool restart);

    QWidget* m_panel;
    QLabel* m_message;
    QPushButton* m_restartButton;
    QPushButton* m_cancelButton;
};

}
