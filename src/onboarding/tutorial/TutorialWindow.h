#pragma once

#include "ui/page/BaseWidget.h"

#include <QList>
#include <QPair>
#include <QPixmap>

class QLabel;
class QPushButton;

/// The onboarding step that shows the tutorial cards one at a time, sliding between them, with a
/// finish button on the last one. Finishing fades the tip out, emits `tutorialFinished` and
/// closes the page; its owner keeps it.
class TutorialWindow : public lumiaro::BaseWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;
    static constexpr int kFinishFadeMs = 200;

    explicit TutorialWindow(QWidget* parent = nullptr);

    PageId pageId() const override { return PageId::NewUserGuidePage; }

    int currentIndex() const { return m_index; }
    int count() const { return int(m_cards.size()); }
    bool isSliding() const { return m_sliding; }
    QPushButton* leftZone() const { return m_leftZone; }
    QPushButton* rightZone() const { return m_rightZone; }
    QPushButton* finishButton() const { return m_finish; }
    QLabel* currentCard() const { return m_card; }
    /// How long the tip fades out on finishing; a test shortens it.
    void setFinishFadeMs(int ms) { m_finishFadeMs = ms; }

signals:
    void tutorialFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* makeLabel(const char* name);
    QPushButton* makeButton(const QString& picture, const QString& hoverPicture);
    void relayout();
    void showCard(QLabel* label, int index);
    void setIndicator(int index);
    void updateNavigation();
    void onLeftZoneClicked();
    void onRightZoneClicked();
    void slideTo(int target, bool fromLeft);
    void finishTutorial();
    void applyButtonIcon(QPushButton* button, const QString& picture,
                         const QString& hoverPicture = {});
    void applyButtonPictures();
    QPixmap cardPicture(int index, QSize size) const;

    /// The card last asked for, decoded once and scaled once for its label: every layout pass
    /// asks again, and decoding a card's picture takes longer than the rest of the page.
    struct CardPicture {
        int index = -1;
        QPixmap source;
        QSize size;
        double ratio = 0;
        QPixmap scaled;
    };

    QList<QPair<QString, QString>> m_cards;
    mutable CardPicture m_lastCard;
    int m_index = 0;
    bool m_sliding = false;
    int m_reportedIndicator = -1;
    QLabel* m_card;
    QLabel* m_incoming;
    QLabel* m_indicator;
    QLabel* m_tip;
    QLabel* m_botIcon;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_finish;
    QPushButton* m_leftZone;
    QPushButton* m_rightZone;
    QPixmap m_background;
    QPixmap m_scaledBackground;
    bool m_finishing = false;
    int m_finishFadeMs = kFinishFadeMs;
};
