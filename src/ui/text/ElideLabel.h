#pragma once

#include <QLabel>

/// Shows a long value, such as a path, shortened in the middle (or where asked) to its width.
class ElideLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElideLabel(QWidget* parent = nullptr);

    QString fullText() const { return m_fullText; }
    void setFullText(const QString& text);
    void setElideMode(Qt::TextElideMode mode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateElidedText();

    QString m_fullText;
    Qt::TextElideMode m_mode = Qt::ElideMiddle;
};
