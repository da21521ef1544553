#include "settings/debug/SettingsDebugDialog.h"

#include "core/ChannelId.h"
#include "core/config/GlobalConfig.h"
#include "core/config/QvstConfig.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "net/UserSession.h"
#include "sdk/pharox/PharoxClient.h"
#include "settings/BuildInfo.h"
#include "settings/debug/DumpEntryRow.h"
#include "settings/debug/SettingsDebugStyle.h"
#include "settings/widgets/DesignPx.h"
#include "settings/widgets/SettingsToggleItem.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/ElideLabel.h"
#include "ui/toast/ToastWidget.h"

#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace lumiaro {

using settings::px;

namespace {

constexpr char kTag[] = "SettingsDebugDialog";
constexpr double kWidthShare = 1000.0 / 1920.0;
constexpr double kHeightShare = 500.0 / 720.0;
constexpr double kAspect = 4.0 / 3.0;
constexpr QSize kMinimumPanel{720, 540};
constexpr double kContentDesignWidth = 960.0;
constexpr int kStartSpacing = 8;
constexpr int kStartBodyMargin = 12;
constexpr int kStartBodySpacing = 6;
QString orMissing(const QString& value, const char* missing)
{
    return value.isEmpty() ? QString::fromUtf8(missing) : value;
}

const QString& channelText()
{
    static const QString channel = readChannelId();
    return channel;
}

QList<ConfigDumpSection> runDump()
{
    try {
        return ConfigDump::dumpAll();
    } catch (...) {
        writeLog(LogWarning, kTag, "refreshQvstDump failed (async)");
        return {{QStringLiteral("转储失败"), QStringLiteral("(读取配置存储异常，详见日志)"), {}}};
    }
}

}

SettingsDebugDialog::DebugInfoRow::DebugInfoRow(const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_value(new ElideLabel(this))
    , m_copy(new QPushButton(QStringLiteral("复制"), this))
{
    setObjectName(QStringLiteral("settingsDebugRow"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    layout->addWidget(m_value, 1, Qt::AlignVCenter);
    layout->addWidget(m_copy, 0, Qt::AlignVCenter);
    m_value->setFullText(QStringLiteral("--"));
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_value->setContextMenuPolicy(Qt::NoContextMenu);
    m_value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_copy->setCursor(Qt::PointingHandCursor);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_value->fullText());
        ToastWidget::show(window(), QStringLiteral("已复制到剪贴板"));
    });
    applyScale(1.0);
}

void SettingsDebugDialog::DebugInfoRow::setValue(const QString& value)
{
    m_value->setFullText(value);
}

QString SettingsDebugDialog::DebugInfoRow::value() const
{
    return m_value->fullText();
}

void SettingsDebugDialog::DebugInfoRow::applyScale(double s)
{
    if (s <= 0)
        return;
    setStyleSheet(SettingsDebugStyle::row(px(8, s, 2)));
    layout()->setContentsMargins(px(16, s, 4), 0, px(16, s, 4), 0);
    layout()->setSpacing(px(12, s, 4));
    m_label->setStyleSheet(StyleSheet::label(Palette::kInk, px(18, s, 10)));
    m_value->setStyleSheet(StyleSheet::label(Palette::kInkMuted, px(16, s, 10)));
    m_copy->setFixedSize(px(56, s, 36), px(28, s, 18));
    m_copy->setStyleSheet(SettingsDebugStyle::actionButton(px(13, s, 10), px(6, s, 2)));
}

SettingsDebugDialog::SettingsDebugDialog(const buddy::BuddyPlayStatus& play, QWidget* parent)
    : OverlayDialog(parent)
    , m_play(play)
{
    buildUi();
    updateLayout();
    refreshInfo();
}

void SettingsDebugDialog::buildUi()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("debugDialogPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto* shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(20);
    shadow->setColor(Palette::kSettingsDebugShadow);
    shadow->setOffset(2, 2);
    m_panel->setGraphicsEffect(shadow);
    m_title = new QLabel(QStringLiteral("调试信息"), m_panel);
    m_closeButton = new QPushButton(m_panel);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/Lumiaro/resources/titlebar_close.png")));
    m_closeButton->setStyleSheet(SettingsDebugStyle::closeButton());
    connect(m_closeButton, &QPushButton::clicked, this, &SettingsDebugDialog::dismiss);

    m_contentArea = new QWidget(m_panel);
    m_contentArea->setStyleSheet(StyleSheet::clear());
    m_scrollArea = new QScrollArea(m_contentArea);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setStyleSheet(SettingsDebugStyle::scrollArea());
    m_scrollWidget = new QWidget;
    m_scrollWidget->setStyleSheet(StyleSheet::clear());
    m_scrollArea->setWidget(m_scrollWidget);

    m_toggleRow = new SettingsToggleItem(QStringLiteral("场景调试工具"),
                                         QStringLiteral("显示接待大厅的调试滑块与上传图片角标"),
                                         m_scrollWidget);
    m_toggleRow->switchWidget()->setChecked(GlobalConfig::isRoomSceneDebugToolsEnabled());
    connect(m_toggleRow, &SettingsToggleItem::toggled, this,
            &SettingsDebugDialog::onDebugToolsToggled);
    for (const char* label : {"Git", "CV 模型版本", "tamsel36", "渠道号", "Pharox Device Id"})
        m_infoRows.append(new DebugInfoRow(QString::fromUtf8(label), m_scrollWidget));
    buildDumpSection(m_scrollWidget);
    connect(&m_watcher, &QFutureWatcher<QList<ConfigDumpSection>>::finished, this,
            &SettingsDebugDialog::onDumpFinished);
}

void SettingsDebugDialog::buildDumpSection(QWidget* parent)
{
    m_dumpSection = new QWidget(parent);
    m_dumpSection->setObjectName(QStringLiteral("settingsDebugRow"));
    m_dumpSection->setAttribute(Qt::WA_StyledBackground);
    m_dumpLayout = new QVBoxLayout(m_dumpSection);
    m_dumpLayout->setSpacing(kStartSpacing);
    auto* header = new QHBoxLayout;
    header->setSpacing(kStartSpacing);
    header->setContentsMargins(0, 0, 0, 0);
    m_dumpTitle = new QLabel(QStringLiteral("本地配置 (QVST)"), m_dumpSection);
    m_refreshButton = new QPushButton(QStringLiteral("刷新"), m_dumpSection);
    m_copyAllButton = new QPushButton(QStringLiteral("复制全部"), m_dumpSection);
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    m_copyAllButton->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_dumpTitle);
    header->addStretch();
    header->addWidget(m_refreshButton);
    header->addWidget(m_copyAllButton);
    m_dumpStatus = new QLabel(m_dumpSection);
    m_dumpBody = new QWidget(m_dumpSection);
    m_dumpBody->setObjectName(QStringLiteral("qvstDumpBody"));
    m_dumpBody->setAttribute(Qt::WA_StyledBackground);
    m_dumpBodyLayout = new QVBoxLayout(m_dumpBody);
    m_dumpBodyLayout->setContentsMargins(kStartBodyMargin, kStartBodyMargin, kStartBodyMargin,
                                         kStartBodyMargin);
    m_dumpBodyLayout->setSpacing(kStartBodySpacing);
    m_dumpLayout->addLayout(header);
    m_dumpLayout->addWidget(m_dumpStatus);
    m_dumpLayout->addWidget(m_dumpBody);

    connect(m_refreshButton, &QPushButton::clicked, this, [this] {
        m_refreshRequestedByUser = true;
        refreshQvstDump();
    });
    connect(m_copyAllButton, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(ConfigDump::copyAllText(m_sections, qvstRootDir()));
        ToastWidget::show(window(), QStringLiteral("已复制全部配置"));
    });
}

void SettingsDebugDialog::showEvent(QShowEvent* event)
{
    OverlayDialog::showEvent(event);
    refreshInfo();
}

void SettingsDebugDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    updateLayout();
}

void SettingsDebugDialog::mousePressEvent(QMouseEvent* event)
{
    if (m_panel->geometry().contains(event->pos())) {
        OverlayDialog::mousePressEvent(event);
        return;
    }
    event->accept();
    dismiss();
}

void SettingsDebugDialog::refreshInfo()
{
    m_infoRows[0]->setValue(QStringLiteral("%1  %2  %3")
                                .arg(QString::fromUtf8(buildinfo::kGitBranch),
                                     QString::fromUtf8(buildinfo::kGitShortHash),
                                     QString::fromUtf8(buildinfo::kGitSubject)));
    m_infoRows[1]->setValue(orMissing(m_play.modelVersion(), "(未下载)"));
    m_infoRows[2]->setValue(orMissing(UserSession::instance().tamsel36(), "(未获取)"));
    m_infoRows[3]->setValue(channelText());
    m_infoRows[4]->setValue(
        orMissing(QString::fromStdString(PharoxClient::PharoxDeviceId()), "(未获取)"));
    refreshQvstDump();
}

void SettingsDebugDialog::refreshQvstDump()
{
    if (!m_dumpSection || m_loading)
        return;
    m_loading = true;
    m_dumpStatus->setText(QStringLiteral("正在读取本地配置…"));
    m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), runDump));
}

void SettingsDebugDialog::onDumpFinished()
{
    m_loading = false;
    m_sections = m_watcher.result();
    m_dumpStatus->setText(QStringLiteral("存储目录 %1 · AES-256 加密").arg(qvstRootDir()));
    m_dumpBody->setUpdatesEnabled(false);
    rebuildDumpBody();
    updateLayout();
    m_dumpBody->setUpdatesEnabled(true);
    if (std::exchange(m_refreshRequestedByUser, false))
        ToastWidget::show(window(), QStringLiteral("已刷新"));
}

void SettingsDebugDialog::rebuildDumpBody()
{
    while (QLayoutItem* item = m_dumpBodyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ConfigDumpSection& section : std::as_const(m_sections)) {
        auto* title =
            new QLabel(QStringLiteral("%1 · %2 项").arg(section.title).arg(section.entries.size()),
                       m_dumpBody);
        title->setProperty("dumpRole", "section");
        title->setStyleSheet(StyleSheet::label(Palette::kSettingsDebugActionText));
        m_dumpBodyLayout->addWidget(title);
        if (!section.note.isEmpty()) {
            auto* note = new QLabel(section.note, m_dumpBody);
            note->setProperty("dumpRole", "note");
            note->setStyleSheet(SettingsDebugStyle::dumpNote());
            m_dumpBodyLayout->addWidget(note);
            continue;
        }
        for (const ConfigDumpEntry& entry : section.entries) {
            auto* row =
                new DumpEntryRow(entry.key, entry.displayValue,
                                 entry.key + QStringLiteral(" = ") + entry.copyValue, m_dumpBody);
            row->setProperty("dumpRole", "entryRow");
            row->setCursor(Qt::PointingHandCursor);
            m_dumpBodyLayout->addWidget(row);
        }
    }
}

void SettingsDebugDialog::updateLayout()
{
    const int W = width();
    const int H = height();
    if (W <= 0 || H <= 0)
        return;
    int w = int(std::lround(W * kWidthShare));
    int h = int(std::lround(H * kHeightShare));
    if (double(w) / h > kAspect)
        w = int(std::lround(h * kAspect));
    else
        h = int(std::lround(w * 3.0 / 4.0));
    w = std::max(w, kMinimumPanel.width());
    h = std::max(h, kMinimumPanel.height());
    m_panel->setFixedSize(w, h);
    m_panel->move((W - w) / 2, (H - h) / 2);
    const double p = w / 1000.0;
    const int radius = px(20, p, 2);
    m_panel->setStyleSheet(StyleSheet::card(Palette::kCream, radius, "QWidget#debugDialogPanel"));
    const int titleBar = px(60, p, 36);
    m_title->setStyleSheet(StyleSheet::label(Palette::kInk));
    m_title->setFont(FontManager::font(FontManager::Bold, px(18, p, 10)));
    m_title->adjustSize();
    m_title->move(px(24, p, 4), (titleBar - m_title->height()) / 2);
    const int close = px(40, p, 28);
    m_closeButton->setFixedSize(close, close);
    const int icon = px(20, p, 14);
    m_closeButton->setIconSize({icon, icon});
    m_closeButton->move(w - px(16, p, 4) - close, (titleBar - close) / 2);

    const int contentW = std::max(0, w - 2 * radius);
    const int contentH = std::max(0, h - titleBar - radius);
    m_contentArea->setGeometry(radius, titleBar, contentW, contentH);
    if (contentW < 1 || contentH < 1)
        return;
    m_scrollArea->setGeometry(0, 0, contentW, contentH);
    const int V = m_scrollArea->viewport()->width();
    const double q = V / kContentDesignWidth;
    m_contentScale = q;
    const int left = px(33, q);
    const int top = px(37, q);
    const int column = V - px(47, q) - left;
    const int gap = px(12, q);
    int y = top;
    m_toggleRow->applyScale(q);
    const int toggleHeight = std::max(px(88, q), m_toggleRow->preferredHeight(column));
    m_toggleRow->setGeometry(left, y, column, toggleHeight);
    y += toggleHeight + gap;
    for (DebugInfoRow* row : std::as_const(m_infoRows)) {
        row->applyScale(q);
        row->setGeometry(left, y, column, px(60, q));
        y += px(60, q) + gap;
    }
    const int bottom = layoutDumpSection(left, y, column, q);
    m_scrollWidget->setGeometry(0, 0, V, bottom + top);
}

int SettingsDebugDialog::layoutDumpSection(int left, int top, int width, double q)
{
    m_dumpSection->setStyleSheet(SettingsDebugStyle::row(px(8, q, 2)));
    const int margin = px(16, q, 4);
    m_dumpLayout->setContentsMargins(margin, margin, margin, margin);
    QFont titleFont = m_dumpTitle->font();
    titleFont.setPixelSize(px(18, q, 10));
    m_dumpTitle->setFont(titleFont);
    m_dumpTitle->setStyleSheet(StyleSheet::label(Palette::kInk));
    QFont statusFont = m_dumpStatus->font();
    statusFont.setPixelSize(px(12, q, 10));
    m_dumpStatus->setFont(statusFont);
    m_dumpStatus->setStyleSheet(StyleSheet::label(Palette::kSettingsDebugQuietText));
    const int buttonHeight = px(32, q, 22);
    m_refreshButton->setFixedSize(px(72, q, 48), buttonHeight);
    m_copyAllButton->setFixedSize(px(108, q, 48), buttonHeight);
    for (QPushButton* button : {m_refreshButton, m_copyAllButton})
        button->setStyleSheet(SettingsDebugStyle::actionButton(px(16, q, 10), px(6, q, 2)));

    m_dumpBody->setStyleSheet(
        StyleSheet::card(Palette::kSettingsDebugDumpBg, px(6, q, 2), "QWidget#qvstDumpBody"));
    m_dumpBodyLayout->setContentsMargins(margin, margin, margin, margin);
    m_dumpBodyLayout->setSpacing(px(6, q));
    int sections = 0;
    int entries = 0;
    int notes = 0;
    QFont sectionFont;
    sectionFont.setWeight(QFont::Bold);
    sectionFont.setPixelSize(px(14, q, 10));
    QFont noteFont;
    noteFont.setPixelSize(px(13, q, 10));
    QFont keyFont(QStringLiteral("Consolas"));
    keyFont.setPixelSize(px(13, q, 10));
    QFont valueFont;
    valueFont.setPixelSize(px(14, q, 10));
    for (int i = 0; i < m_dumpBodyLayout->count(); ++i) {
        QWidget* child = m_dumpBodyLayout->itemAt(i)->widget();
        if (!child)
            continue;
        const QString role = child->property("dumpRole").toString();
        if (role == u"section") {
            child->setFont(sectionFont);
            child->setMinimumHeight(px(30, q));
            ++sections;
        } else if (role == u"note") {
            child->setFont(noteFont);
            child->setMinimumHeight(px(22, q));
            ++notes;
        } else if (auto* row = qobject_cast<DumpEntryRow*>(child)) {
            row->setFonts(keyFont, valueFont);
            row->setMinimumHeight(px(26, q));
            ++entries;
        }
    }
    const int items = sections + entries + notes;
    const int bodyHeight = 2 * margin + sections * px(30, q) + entries * px(26, q)
                           + notes * px(22, q) + (items < 2 ? 0 : px(6, q) * (items - 1));
    m_dumpBody->setMinimumHeight(bodyHeight);
    const int height = 2 * (margin + px(8, q)) + bodyHeight + px(18, q) + px(32, q);
    m_dumpSection->setGeometry(left, top, width, height);
    return top + height;
}

void SettingsDebugDialog::onDebugToolsToggled(bool enabled)
{
    try {
        // The setter says that it was stored.
        GlobalConfig::setRoomSceneDebugToolsEnabled(enabled);
        emit debugToolsToggleChanged(enabled);
    } catch (...) {
        writeLog(LogWarning, kTag, "onDebugToolsToggled failed");
    }
}

}
