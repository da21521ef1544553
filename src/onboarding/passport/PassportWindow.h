#pragma once

#include "ui/page/BaseWidget.h"

#include <QFuture>
#include <QImage>
#include <QPixmap>

class PassportInfoWidget;
class QLabel;

/// The onboarding step that holds the passport card over the selection background.
class PassportWindow : public lumiaro::BaseWidget {
    Q_OBJECT
public:
    explicit PassportWindow(QWidget* parent = nullptr);

    PageId pageId() const override { return PageId::BattlePassCard; }
    PassportInfoWidget* card() const { return m_card; }

signals:
    void passportFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();

    PassportInfoWidget* m_card;
    QLabel* m_bottomTip;
    /// Decoded on a worker while the rest of the page is built, and taken at the first paint.
    QFuture<QImage> m_backgroundDecoding;
    QPixmap m_background;
    QPixmap m_scaledBackground;
};
