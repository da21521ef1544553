#pragma once

#include <QPixmap>
#include <QWidget>

struct EnergyExchangeLook;
class MappedImageTextWidget;
class QLabel;

/// The energy exchange's footer: what the selected coins buy, and the exchange button, drawn off,
/// hovered or normal. A press on the button while it is on asks for the exchange.
class EnergyConfirmBar : public QWidget {
    Q_OBJECT
public:
    explicit EnergyConfirmBar(QWidget* parent);

    /// Tells what `coins` buy.
    void setSelection(int coins, qint64 energy);
    bool exchangeOff() const;
    /// Turns the button off or on; its picture changes only when that does.
    void setExchangeOff(bool off);
    /// Lays the text and the button out inside the bar at `look`'s scale, the button `off` or on.
    void relayout(const EnergyExchangeLook& look, bool off);
    /// Centres the text, at its own size, on the bar's height.
    void placeText(const EnergyExchangeLook& look);

signals:
    void exchangeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showButtonImage(bool hovered);

    MappedImageTextWidget* m_text = nullptr;
    QLabel* m_button = nullptr;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_off;
};
