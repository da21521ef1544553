#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace lumiaro::botskin {

/// The wide action button under the cards; only enabled and active together it can be clicked.
class SkinPurchaseButton : public QWidget {
    Q_OBJECT

public:
    explicit SkinPurchaseButton(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setActionEnabled(bool enabled);
    void setActive(bool active);
    bool isActionEnabled() const { return enabled_; }
    bool isActive() const { return active_; }
    void applyScale(double scale);

    QPushButton* button() const { return button_; }
    QLabel* label() const { return label_; }

signals:
    void actionConfirmed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// Holds back the second press of a double click on the button: it confirms once.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    bool on() const { return enabled_ && active_; }

    QPushButton* button_ = nullptr;
    QLabel* label_ = nullptr;
    QString text_ = QStringLiteral("应用皮肤");
    bool enabled_ = true;
    bool active_ = true;
    double scale_ = 1.0;
};

}
