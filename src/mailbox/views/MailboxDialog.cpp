/*
 * Runs the mailbox window: the message list on the left, and on the right the chosen message or a
 * notice of loading, failure or emptiness. `loadMailList` renders cached messages first and
 * replaces them when the fetch answers. A row click passes through `onMailItemClicked` to
 * `loadMailDetail`, which builds the detail pane from the reply. Each load takes a number from a
 * counter, and a reply that carries an outdated number is dropped. Resizing or rebuilding the list
 * leads to `relayoutAll`, which also checks which rows have come into view.
 */
#include "mailbox/views/MailboxDialog.h"

#include "core/log/Log.h"
#include "mailbox/MailboxService.h"
#include "mailbox/RedDotService.h"
#include "mailbox/views/MailboxDetailWidget.h"
#include "mailbox/views/MailboxEmptyWidget.h"
#include "mailbox/views/MailboxListItem.h"
#include "sdk/pharox/Events.h"
#include "ui/controls/GradientPanel.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/dialogs/OpenOverHost.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <utility>

namespace {

constexpr const char* kTag = "MailboxDialog";
constexpr int kToastMs = 3000;

namespace common = nexo::qz::common;

// Design pixels.
constexpr double kPanelWidth = 1000;
constexpr double kPanelHeight = 750;
constexpr double kPanelRadius = 20;
constexpr double kContentRadius = 10;
constexpr double kContentLeft = 25.43;
constexpr double kContentTop = 96.4;
constexpr double kContentWidth = 946;
constexpr double kContentHeight = 624;
// Measured from the panel, while `kDetailPaneLeft` is measured from the content sheet. They name
// the same edge: 438.88 - 25.43 = 413.45. Change them together.
constexpr double kListDividerX = 438.88;
constexpr double kTopDividerWidth = 470;
constexpr double kListLeft = 17.375;
constexpr double kListTop = 20;
constexpr double kRowWidth = 378.7;
constexpr double kRowHeight = 92;
constexpr double kRowGap = 6;
constexpr double kDetailPaneLeft = 413.45;
constexpr double kDetailInset = 30;

QGraphicsDropShadowEffect* shadow(QObject* parent, double blur, const QColor& colour)
{
    auto* effect = new QGraphicsDropShadowEffect(parent);
    effect->setBlurRadius(blur);
    effect->setOffset(0, 0);
    effect->setColor(colour);
    return effect;
}

}

// Reuses the dialog that `openOver` finds and builds one only if there is none. The red dot signal
// is connected just for a new dialog, so reopening does not connect it twice. The dots are marked
// read in both cases.
MailboxDialog* MailboxDialog::open(MailboxService& mailbox, RedDotService& dots, QWidget* parent)
{
    MailboxDialog* dialog = openOver<MailboxDialog>(parent, OpenOverRule::Visible);
    if (!dialog) {
        dialog = new MailboxDialog(mailbox, parent);
        dialog->followNewMail(dots);
        dialog->show();
    }
    dialog->raise();
    dots.markRead(common::RED_POS_SITE_MSG);
    dots.markRead(common::RED_POS_HOME_MSG);
    return dialog;
}

// The shell, the content sheet and the dividers take `m_panel`, and the scroll area and notices
// take `m_content`. Members are built in the order the class declares them, not in the order of
// this list, so those two must be declared ahead of their users.
MailboxDialog::MailboxDialog(MailboxService& mailbox, QWidget* parent)
    : OverlayDialog(parent)
    , m_mailbox(mailbox)
    , m_panel(new GradientPanel(GradientPanel::From::Top,
                                {{0, Palette::kMailboxPanelTop}, {1, Palette::kMailboxPanelBottom}},
                                kPanelRadius, this))
    , m_shell(
          m_panel,
          {.title = QStringLiteral("邮件"),
           .titleColour = Palette::kMailboxTitle,
           .titleShadow = DialogShell::Shadow{.colour = Palette::kMailboxPanelShadow,
                                              .blur = 4,
                                              .offset = {0, 0}},
           .titlePicture = true,
           .panelShadow = {.colour = Palette::kMailboxPanelShadow, .blur = 10, .offset = {0, 0}},
           .closeIcon = QStringLiteral(":/Lumiaro/resources/titlebar_close_white.png"),
           .flatClose = true},
          [this] { dismiss(); })
    , m_content(new GradientPanel(GradientPanel::From::Right,
                                  {{0, Palette::kMailboxPaperEdge},
                                   {0.56, Palette::kMailboxPaperMiddle},
                                   {0.99, Palette::kMailboxPaperLight},
                                   {1, Palette::kMailboxPaperEdge}},
                                  kContentRadius, m_panel))
    , m_listDivider(new QWidget(m_panel))
    , m_topDivider(new QWidget(m_panel))
    , m_scroll(new QScrollArea(m_content))
    , m_listContent(new QWidget)
    , m_listState(new LoadStateWidget(QStringLiteral("加载中..."),
                                      QStringLiteral("加载失败，请重试..."),
                                      Palette::kMailboxStateText, m_content))
    , m_detailState(new LoadStateWidget(QStringLiteral("加载中..."),
                                        QStringLiteral("加载失败，请重试..."),
                                        Palette::kMailboxStateText, m_content))
    , m_empty(new MailboxEmptyWidget(m_content))
{
    // The card's faint white rim.
    m_panel->setRim(
        QPen(Palette::kMailboxPanelRim, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    const double ratio = devicePixelRatioF();
    const DesignScale::Scaler px(this);
    QPixmap icon = QPixmap(QStringLiteral(":/Lumiaro/resources/icon_mailbox_title.png"));
    if (!icon.isNull()) {
        // Sized in device pixels: at scale 1 and ratio 2 the icon is scaled to a side of 80 and,
        // once tagged with the ratio, drawn 40 wide.
        const int side = DesignScale::roundAway(px(40) * ratio);
        icon = icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        icon.setDevicePixelRatio(ratio);
        m_shell.titlePicture()->setPixmap(icon);
    }

    m_content->setGraphicsEffect(shadow(m_content, 8, Palette::kMailboxPaperShadow));
    for (QWidget* divider : {m_listDivider, m_topDivider}) {
        divider->setAttribute(Qt::WA_StyledBackground, true);
        divider->setStyleSheet(StyleSheet::fill(Palette::kMailboxDivider));
    }

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(StyleSheet::clearScrollArea());
    m_listContent->setStyleSheet(StyleSheet::clear());
    m_scroll->setWidget(m_listContent);
    // Scrolling changes which rows are in view. Changes of layout are covered by `layoutMailList`,
    // which makes the same check.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &MailboxDialog::checkItemExposure);

    m_listState->hide();
    m_detailState->hide();
    m_empty->hide();
    connect(m_listState, &LoadStateWidget::retryClicked, this, &MailboxDialog::loadMailList);
    // `loadMailDetail` leaves the id in place when it fails, so a retry asks for the same message.
    // After a success it is 0 and nothing is loaded.
    connect(m_detailState, &LoadStateWidget::retryClicked, this, [this] {
        if (m_pendingDetailId > 0)
            loadMailDetail(m_pendingDetailId);
    });

    relayoutAll();
    loadMailList();
    writeLog(LogInfo, kTag, "MailboxDialog 打开 (%dx%d)", width(), height());
    reportExpose(ElementId::None, PageId::EmailWindow,
                 IHostWindow::pageSessionIn(parent, int(PageId::EmailWindow)));
}

// Notes mail that arrives while the dialog is hidden or its window is minimised; `showEvent` acts
// on the note. Mail that arrives while the dialog is on screen does not reload the list, which
// would drop the open message.
void MailboxDialog::followNewMail(RedDotService& dots)
{
    m_dots = &dots;
    connect(&dots, &RedDotService::redDotUpdated, this,
            [this](common::RedDotPos pos, bool hasRedDot) {
                if (pos == common::RED_POS_SITE_MSG && hasRedDot
                    && (!isVisible() || window()->isMinimized()))
                    m_mailCameWhileHidden = true;
            });
}

void MailboxDialog::showEvent(QShowEvent* event)
{
    OverlayDialog::showEvent(event);
    // Reads and clears the note in one step, so several arrivals cause a single reload. On the
    // first show it is normally unset, and the list loaded by the constructor is not fetched
    // again.
    if (!std::exchange(m_mailCameWhileHidden, false))
        return;
    writeLog(LogInfo, kTag, "MailboxDialog 重新显示, 刷新隐藏期间到达的邮件");
    loadMailList();
    if (m_dots) {
        m_dots->markRead(common::RED_POS_SITE_MSG);
        m_dots->markRead(common::RED_POS_HOME_MSG);
    }
}

// Shows what the cache has, then asks the service. `m_listLoading` stays true in between, so
// cached rows can be seen but a click on them only brings a toast.
void MailboxDialog::loadMailList()
{
    // With loads 4 and 5 under way, only the reply to 5 matches `m_listSeq`. The reply to 4 is
    // ignored even if it comes last.
    const qint64 seq = ++m_listSeq;
    m_listLoading = true;
    m_empty->hide();
    m_detailState->setState(LoadStateWidget::State::Hidden);
    m_listState->setState(LoadStateWidget::State::Loading);
    std::vector<common::SiteMsgInfo> cached;
    if (m_mailbox.getCachedSiteMsgList(cached)) {
        writeLog(LogInfo, kTag, "loadMailList: 使用缓存渲染, count=%d", int(cached.size()));
        // Rendering hides the detail notice but not the list notice, so the loading sign stays up
        // beside the cached rows.
        renderMailList(cached);
    }
    QPointer<MailboxDialog> guard(this);
    m_mailbox.fetchSiteMsgList(
        [guard, seq](const std::vector<common::SiteMsgInfo>& messages) {
            if (!guard || guard->m_listSeq != seq)
                return;
            guard->m_listLoading = false;
            guard->renderMailList(messages);
            guard->m_listState->setState(LoadStateWidget::State::Hidden);
            // An empty reply is a success with its own picture, unlike the failure below, which
            // offers a retry.
            if (messages.empty()) {
                guard->m_mailbox.clearCachedSiteMsgList();
                guard->m_empty->show();
                guard->layoutDetailPane();
            }
            writeLog(LogInfo, kTag, "loadMailList: 刷新成功, count=%d", int(messages.size()));
        },
        [guard, seq](int code, const QString& message) {
            if (!guard || guard->m_listSeq != seq)
                return;
            guard->m_listLoading = false;
            guard->m_mailbox.clearCachedSiteMsgList();
            // Rows rendered from the cache are removed as well, so a failed refresh leaves the
            // failure notice and no old messages beside it.
            guard->renderMailList({});
            guard->m_listState->setState(LoadStateWidget::State::Failed);
            guard->m_empty->hide();
            writeLog(LogWarning, kTag, "loadMailList: 刷新失败, code=%d msg=%s", code,
                     qUtf8Printable(message));
        });
}

// Rebuilds the list from nothing: selection, detail pane and rows are dropped, even if the same
// messages come back.
void MailboxDialog::renderMailList(const std::vector<common::SiteMsgInfo>& messages)
{
    for (MailboxListItem* row : std::as_const(m_rows)) {
        // Deletion waits for the event loop, so the rows are hidden at once to keep them from
        // lying over the new ones.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // Holds pointers to the rows just dropped, so it must be emptied with them. `m_exposedIds` is
    // kept, which stops a reload from reporting the same messages again.
    m_exposedRows.clear();
    m_selectedIndex = -1;
    if (m_detail) {
        m_detail->hide();
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    // Makes the reply to a detail request still under way outdated. Otherwise it would open a
    // message while no row is selected.
    ++m_detailSeq;
    m_detailState->setState(LoadStateWidget::State::Hidden);
    for (const common::SiteMsgInfo& message : messages) {
        auto* row = new MailboxListItem(message, m_listContent);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
        // The index is captured by value and stays right because rows are only appended here and
        // are replaced all together.
        const int index = int(m_rows.size());
        connect(row, &MailboxListItem::clicked, this, [this, index] { onMailItemClicked(index); });
        m_rows.append(row);
    }
    relayoutAll();
}

void MailboxDialog::onMailItemClicked(int index)
{
    if (m_listLoading) {
        ToastWidget::show(this, QStringLiteral("数据更新中，请稍后再试"), kToastMs);
        return;
    }
    // A click on the selected row does nothing, so it does not reload a message that is already
    // open.
    if (index < 0 || index >= m_rows.size() || index == m_selectedIndex)
        return;
    if (m_selectedIndex >= 0 && m_selectedIndex < m_rows.size())
        m_rows[m_selectedIndex]->setSelected(false);
    m_selectedIndex = index;
    MailboxListItem* row = m_rows[index];
    row->setSelected(true);
    // The mark is cleared on the row without waiting for the service, and a row that is no longer
    // unread is not reported again.
    if (row->isUnread()) {
        row->clearUnread();
        m_mailbox.markSiteMsgRead(row->messageId());
    }
    loadMailDetail(row->messageId());
}

void MailboxDialog::loadMailDetail(qint64 messageId)
{
    // Clicking a second row before the first has answered makes the first reply outdated, so the
    // pane ends up with the row that is selected.
    const qint64 seq = ++m_detailSeq;
    m_pendingDetailId = messageId;
    // The old pane goes before the request is sent, so it cannot stand beside another row's
    // selection.
    if (m_detail) {
        m_detail->hide();
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    m_detailState->setState(LoadStateWidget::State::Loading);
    layoutDetailPane();
    QPointer<MailboxDialog> guard(this);
    m_mailbox.fetchSiteMsgDetail(
        messageId,
        [guard, seq](const common::SiteMsgInfo& message) {
            if (!guard || guard->m_detailSeq != seq)
                return;
            guard->m_pendingDetailId = 0;
            guard->m_detailState->setState(LoadStateWidget::State::Hidden);
            guard->m_detail = new MailboxDetailWidget(guard->m_mailbox, message, guard->m_content);
            // Gives the new pane its size and shows it; `layoutDetailPane` calls `show` after
            // setting the geometry, so it does not flash up at a default place.
            guard->relayoutAll();
        },
        [guard, seq](int code, const QString& message) {
            if (!guard || guard->m_detailSeq != seq)
                return;
            guard->m_detailState->setState(LoadStateWidget::State::Failed);
            guard->layoutDetailPane();
            writeLog(LogWarning, kTag, "loadMailDetail failed: code=%d msg=%s", code,
                     qUtf8Printable(message));
        });
}

void MailboxDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    relayoutAll();
}

void MailboxDialog::closeEvent(QCloseEvent* event)
{
    // Done before the base class handles the close, while the dialog is still whole.
    m_mailbox.flushCachedSiteMsgRead();
    OverlayDialog::closeEvent(event);
}

void MailboxDialog::relayoutAll()
{
    // The header comes first because it sizes the content sheet, whose height `layoutDetailPane`
    // uses for centring.
    layoutHeader();
    layoutMailList();
    layoutDetailPane();
}

void MailboxDialog::layoutHeader()
{
    const DesignScale::Scaler px(this);
    m_shell.placePanel({px(kPanelWidth), px(kPanelHeight)});
    m_panel->setRadius(kPanelRadius * DesignScale::scale(m_panel));
    m_shell.title()->setFont(FontManager::font(FontManager::Medium, px(24)));
    m_shell.titlePicture()->setFixedSize(px(40), px(40));
    m_shell.titlePicture()->move(px(28.2), px(33));
    m_shell.title()->setGeometry(px(76.2), px(35), px(72), px(36));
    m_shell.placeClose({px(944.2), px(38)}, px(30), px(30));
    m_content->setGeometry(px(kContentLeft), px(kContentTop), px(kContentWidth),
                           px(kContentHeight));
    m_content->setRadius(kContentRadius * DesignScale::scale(m_content));
    const int line = px(1) >= 2 ? px(1) : 1;
    // The divider is a child of the panel, not of the content sheet, so it takes the sheet's top
    // and height explicitly.
    m_listDivider->setGeometry(px(kListDividerX), m_content->y(), line, m_content->height());
    m_topDivider->setGeometry(0, 0, px(kTopDividerWidth), line);
}

void MailboxDialog::layoutMailList()
{
    const DesignScale::Scaler px(this);
    m_scroll->setGeometry(px(kListLeft), px(kListTop), px(kRowWidth),
                          px(kContentHeight) - 2 * px(kListTop));
    // Height and gap are turned into pixels once and then multiplied, so the rows keep an even
    // spacing. At scale 1 a step is 92 + 6 = 98, and three rows need 92 + 2 * 98 = 288, with no
    // gap after the last.
    const int step = px(kRowHeight) + px(kRowGap);
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setGeometry(0, i * step, px(kRowWidth), px(kRowHeight));
    const int count = int(m_rows.size());
    m_listContent->setFixedSize(px(kRowWidth),
                                count == 0 ? 0 : px(kRowHeight) + (count - 1) * step);
    // New or moved rows may have come into view without any scrolling.
    checkItemExposure();
}

void MailboxDialog::layoutDetailPane()
{
    const DesignScale::Scaler px(this);
    const int paneLeft = px(kDetailPaneLeft);
    const int paneWidth = px(kContentWidth) - paneLeft;
    if (m_detail) {
        // The inset applies on both sides: the pane starts 30 design pixels right of the divider
        // and ends 30 before the sheet's right edge.
        const int x = paneLeft + px(kDetailInset);
        m_detail->setGeometry(x, px(kDetailInset), px(kContentWidth) - px(kDetailInset) - x,
                              px(kContentHeight) - 2 * px(kDetailInset));
        m_detail->show();
    }
    // All three notices are placed even while hidden, so showing one later finds it centred in the
    // right pane. A notice higher than the sheet starts at the top.
    for (QWidget* state : {static_cast<QWidget*>(m_listState), static_cast<QWidget*>(m_detailState),
                           static_cast<QWidget*>(m_empty)}) {
        const QSize hint = state->sizeHint();
        state->resize(hint);
        state->move(paneLeft + (paneWidth - hint.width()) / 2,
                    std::max(0, (m_content->height() - hint.height()) / 2));
    }
}

// Reports a row when at least half of it is inside the viewport, and each message at most once in
// the dialog's life.
void MailboxDialog::checkItemExposure()
{
    const QWidget* viewport = m_scroll->viewport();
    for (MailboxListItem* row : std::as_const(m_rows)) {
        // Row positions are in the scrolled content, so they are mapped to the viewport before
        // they are compared with its edges.
        const QRect mapped(row->mapTo(viewport, QPoint(0, 0)), row->size());
        const int h = mapped.height();
        // `QRect::bottom` is the last row of pixels inside, hence the + 1. In a viewport 584 high,
        // a row of 92 with its top at 538 has 583 - 538 + 1 = 46 pixels inside and counts; with
        // its top at 540 it has 44 and does not. A row wholly outside gives zero or less.
        const int inside =
            std::min(mapped.bottom(), viewport->rect().bottom()) - std::max(mapped.top(), 0) + 1;
        const bool visible = h >= 1 && inside >= h / 2;
        if (!visible) {
            m_exposedRows.remove(row);
            continue;
        }
        if (m_exposedRows.contains(row))
            continue;
        m_exposedRows.insert(row);
        // A row that scrolls out and back passes the test above again, and a rebuilt list has new
        // row pointers. The message id is what stops a second report in both cases.
        if (!m_exposedIds.contains(row->messageId())) {
            m_exposedIds.insert(row->messageId());
            row->reportExposure();
        }
    }
}
