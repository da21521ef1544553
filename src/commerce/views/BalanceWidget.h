#pragma once

#include <QWidget>

class QLabel;

/// Two image boxes side by side, energy and coins, each with a value at its right. A release of
/// any button on a box reports it. Built as a window of its own until a caller reparents it.
class BalanceWidget : public QWidget {
    Q_OBJECT

public:
    // Design pixels.
    static constexpr int kWidth = 376;
    static constexpr int kHeight = 62;
    static constexpr int kBoxWidth = 173;
    static constexpr int kBoxHeight = 40;
    static constexpr int kGap = 30;
    static constexpr int kValueRight = 35;
    static constexpr int kValueFont = 20;

    BalanceWidget();

    QWidget* energyBox() const { return m_energyBox; }
    QWidget* coinBox() const { return m_coinBox; }
    QLabel* energyValue() const { return m_energyValue; }
    QLabel* coinValue() const { return m_coinValue; }

signals:
    void energyBottlesClicked();
    void coinsClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* createBox(const QString& imagePath, QLabel*& value, QLabel*& background);
    void layoutBox(QWidget* box, QLabel* value, QLabel* background, const QString& imagePath);
    void relayout();

    QWidget* m_energyBox = nullptr;
    QWidget* m_coinBox = nullptr;
    QLabel* m_energyValue = nullptr;
    QLabel* m_coinValue = nullptr;
    QLabel* m_energyBackground = nullptr;
    QLabel* m_coinBackground = nullptr;
    QString m_energyImage = QStringLiteral(":/Lumiaro/resources/balance_energy.png");
    QString m_coinImage = QStringLiteral(":/Lumiaro/resources/balance_coin.png");
    bool m_laying = false;
};
