#pragma once

#include "ui/guide/NoviceTutorialStep.h"

#include <QList>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QPushButton;

/// Dims its parent but for a rounded hole around one control at a time; the hole shrinks onto
/// the control and its picture fades in. A click settles a moving step or goes on to the next;
/// the last click, or Escape, closes the mask and emits `dismissed()`. Deletes itself on close.
class NoviceTutorialMask : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double stepProgress READ stepProgress WRITE setStepProgress)
public:
    static constexpr int kStepMs = 420;

    explicit NoviceTutorialMask(QWidget* parent);

    void setSteps(QList<NoviceTutorialStep> steps);
    void showStep(int index);
    void closeMask();

    double stepProgress() const { return m_progress; }
    void setStepProgress(double progress);

    int currentStep() const { return m_current; }
    int stepCount() const { return int(m_steps.size()); }
    bool isAnimating() const;
    /// The hole as it is drawn now, in the mask's coordinates; empty without a step.
    QRect holeRect() const;
    /// The current step's picture, or null.
    QLabel* pictureLabel() const;
    double pictureOpacity() const;

signals:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Stored {
        NoviceTutorialStep step;
        QRect target;
        QRect pictureRect;
        bool hasPictureRect = false;
        QLabel* label = nullptr;
        QGraphicsOpacityEffect* opacity = nullptr;
    };

    void relayout();
    void setOpacity(int index, double opacity);

    QList<Stored> m_steps;
    QPushButton* m_close;
    int m_current = -1;
    double m_progress = 0;
    QPropertyAnimation* m_animation;
};
