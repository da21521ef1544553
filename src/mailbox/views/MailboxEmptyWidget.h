#pragma once

#include <QPixmap>
#include <QWidget>

/// The empty mailbox: a picture and a line under it. Its picture is scaled again only when the
/// design scale or the pixel ratio changed.
class MailboxEmptyWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kText = "您暂未收到邮件哦～";

    explicit MailboxEmptyWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    /// How often the picture was scaled.
    int rescaleCount() const { return m_rescales; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QFont textFont(double scale) const;

    QPixmap m_image;
    QPixmap m_scaled;
    double m_lastScale = -1;
    double m_lastRatio = -1;
    int m_rescales = 0;
};
