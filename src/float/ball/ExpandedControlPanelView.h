#pragma once

#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

namespace lumiaro {

/// The panel beside the ball's avatar: a one-line chat input with its send button on a dark
/// card, and room for the mini menu above it.
class ExpandedControlPanelView : public QWidget {
    Q_OBJECT

public:
    explicit ExpandedControlPanelView(QWidget* parent = nullptr);

    QTextEdit* chatInput() const { return chat_input_; }
    QPushButton* sendButton() const { return send_button_; }
    QWidget* menuWidget() const { return menu_widget_; }
    void setMenuWidget(QWidget* menu) { menu_widget_ = menu; }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTextEdit* chat_input_;
    QPushButton* send_button_;
    QPointer<QWidget> menu_widget_;
    double scale_ = 1.0;
};

}
