#pragma once

#include "proto/push_common.pb.h"
#include "ui/controls/GradientPanel.h"
#include "ui/dialogs/DialogShell.h"
#include "ui/dialogs/OverlayDialog.h"

#include <QList>
#include <QPointer>
#include <QSet>

#include <vector>

class LoadStateWidget;
class MailboxDetailWidget;
class MailboxEmptyWidget;
class MailboxListItem;
class MailboxService;
class QPushButton;
class QScrollArea;
class RedDotService;

/// The mailbox, over a page: the site messages on the left, the chosen one on the right. It
/// draws the cached list at once and then the server's, and brings the cache up to date when it
/// closes.
class MailboxDialog : public OverlayDialog {
    Q_OBJECT
public:
    /// Shows the messages of `mailbox`, which outlives the dialog.
    MailboxDialog(MailboxService& mailbox, QWidget* parent);

    /// The way into the mailbox: raises the one open over `parent`, or opens one, and puts out
    /// the mailbox's red dots of `dots` (once the server confirms).
    static MailboxDialog* open(MailboxService& mailbox, RedDotService& dots, QWidget* parent);

    void loadMailList();
    void loadMailDetail(qint64 messageId);

    const QList<MailboxListItem*>& rows() const { return m_rows; }
    MailboxDetailWidget* detail() const { return m_detail; }
    LoadStateWidget* listState() const { return m_listState; }
    LoadStateWidget* detailState() const { return m_detailState; }
    MailboxEmptyWidget* emptyView() const { return m_empty; }
    QScrollArea* listScrollArea() const { return m_scroll; }
    QPushButton* closeButton() const { return m_shell.closeButton(); }
    GradientPanel* panel() const { return m_panel; }
    int selectedIndex() const { return m_selectedIndex; }
    bool isListLoading() const { return m_listLoading; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// A mail that lights the dot of `dots` while the dialog is hidden with its window is listed
    /// when the window comes back, and its dot put out as on an opening.
    void followNewMail(RedDotService& dots);
    void renderMailList(const std::vector<nexo::qz::common::SiteMsgInfo>& messages);
    void onMailItemClicked(int index);
    void layoutHeader();
    void layoutMailList();
    void layoutDetailPane();
    void relayoutAll();
    void checkItemExposure();

    MailboxService& m_mailbox;
    GradientPanel* m_panel;
    DialogShell m_shell;
    GradientPanel* m_content;
    QWidget* m_listDivider;
    QWidget* m_topDivider;
    QScrollArea* m_scroll;
    QWidget* m_listContent;
    QList<MailboxListItem*> m_rows;
    QSet<MailboxListItem*> m_exposedRows;
    QSet<qint64> m_exposedIds;
    int m_selectedIndex = -1;
    QPointer<MailboxDetailWidget> m_detail;
    LoadStateWidget* m_listState;
    LoadStateWidget* m_detailState;
    MailboxEmptyWidget* m_empty;
    bool m_listLoading = false;
    qint64 m_pendingDetailId = 0;
    qint64 m_listSeq = 0;
    qint64 m_detailSeq = 0;
    QPointer<RedDotService> m_dots;
    bool m_mailCameWhileHidden = false;
};
