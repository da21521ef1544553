#pragma once

#include "proto/push_common.pb.h"

#include <QPixmap>
#include <QWidget>

class QLabel;

/// One row of the mailbox's list: title, a one-line preview, the icon with the unread dot.
class MailboxListItem : public QWidget {
    Q_OBJECT
public:
    MailboxListItem(const nexo::qz::common::SiteMsgInfo& message, QWidget* parent = nullptr);

    /// Line breaks of the body, in either spelling, as single spaces.
    static QString previewOf(const QString& content);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void clearUnread();
    bool isUnread() const { return m_unread; }
    qint64 messageId() const { return m_messageId; }
    void reportExposure();

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* previewLabel() const { return m_previewLabel; }

signals:
    void clicked(MailboxListItem* item);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyStyles();
    void relayout();
    void rescale();

    QString m_title;
    QString m_preview;
    QString m_iconUrl;
    qint64 m_messageId;
    bool m_unread;
    bool m_selected = false;
    QLabel* m_titleLabel;
    QLabel* m_previewLabel;
    QPixmap m_icon;
    QPixmap m_scaledIcon;
    QPixmap m_selectedBackground;
    QPixmap m_scaledSelectedBackground;
};
