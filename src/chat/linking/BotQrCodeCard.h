#pragma once

#include "chat/linking/BotStepCard.h"

#include <QPixmap>

class QLabel;

/// The character's QR code to scan with the messenger on the phone, or a failure line.
class BotQrCodeCard : public BotStepCard {
    Q_OBJECT
public:
    explicit BotQrCodeCard(QWidget* parent = nullptr);

    QPixmap qrPixmap;
    /// Shows the code when `qrPixmap` holds one, the failure line otherwise.
    void updateState();

    QLabel* imageLabel() const { return m_image; }
    QLabel* failureLabel() const { return m_failure; }
    QLabel* hintLabel() const { return m_hint; }

protected:
    void onScaleChanged() override { relayout(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void renderQr();

    QLabel* m_image;
    QLabel* m_hint;
    QLabel* m_failure;
};
