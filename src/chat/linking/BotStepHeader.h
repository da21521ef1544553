#pragma once

#include <QWidget>

class QLabel;

/// The head of one linking step: a marker and a line, the step's number and its title.
class BotStepHeader : public QWidget {
    Q_OBJECT
public:
    BotStepHeader(const QString& step, const QString& title, QWidget* parent = nullptr);

    /// Not positive is ignored.
    void setScale(double scale);
    QLabel* titleLabel() const { return m_title; }
    QLabel* stepLabel() const { return m_step; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    double m_scale = 1.0;
    QLabel* m_icon;
    QWidget* m_line;
    QLabel* m_step;
    QLabel* m_title;
};
