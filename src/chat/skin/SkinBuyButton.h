/*
 * Declares a button that keeps its texts and its scale, so that a change to either can lay it out
 * afresh.
 */
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace lumiaro::botskin {

/// The square unlock button: a title and, when there is one, a price with a coin under it.
class SkinBuyButton : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 224;

    explicit SkinBuyButton(QWidget* parent = nullptr);

    void setContent(const QString& title, const QString& price);
    // Zero or a negative value stands for the scale that DesignScale gives this widget.
    void applyScale(double scale);

    QPushButton* button() const { return button_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* priceLabel() const { return price_; }
    QLabel* coinLabel() const { return coin_; }

signals:
    void actionConfirmed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updatePriceVisibility();

    QPushButton* button_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* price_ = nullptr;
    QLabel* coin_ = nullptr;
    QString titleText_;
    QString priceText_;
    // The last value given to applyScale, which may be zero or negative.
    double scale_ = 1.0;
    // True while applyScale changes sizes; resizeEvent then leaves the layout alone.
    bool placing_ = false;
};

}
