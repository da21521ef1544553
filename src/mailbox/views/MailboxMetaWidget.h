#pragma once

#include <QWidget>

class QLabel;

/// The sender and date lines under a message's body, both flush right.
class MailboxMetaWidget : public QWidget {
    Q_OBJECT
public:
    explicit MailboxMetaWidget(QWidget* parent = nullptr);

    void setSender(const QString& sender);
    void setDate(const QString& date);
    QLabel* senderLabel() const { return m_sender; }
    QLabel* dateLabel() const { return m_date; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QLabel* m_sender;
    QLabel* m_date;
};
