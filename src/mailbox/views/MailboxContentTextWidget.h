#pragma once

#include <QWidget>

class QLabel;

/// A message's body: plain text that wraps, as high as its lines.
class MailboxContentTextWidget : public QWidget {
    Q_OBJECT
public:
    explicit MailboxContentTextWidget(QWidget* parent = nullptr);

    /// Line breaks may come as newlines or as a backslash and an n; trailing ones are dropped.
    void setText(const QString& text);
    QString text() const { return m_text; }
    int layoutCount() const { return m_layouts; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QString m_text;
    QLabel* m_label;
    int m_contentHeight = 0;
    int m_layouts = 0;
};
