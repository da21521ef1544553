#include "settings/pages/SettingsShortcutPage.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "settings/host/SettingsHost.h"
#include "settings/sync/SettingsSyncService.h"
#include "settings/widgets/DesignPx.h"
#include "settings/widgets/SettingsShortcutItem.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lumiaro {

using settings::px;

namespace {

constexpr char kTag[] = "SettingsShortcutPage";
constexpr double kDesignWidth = 720.0;
constexpr int kFirstBindable = 1;
constexpr int kLastBindable = 4;

const struct {
    HotkeyId id;
    const char* title;
    const char* description;
} kRows[] = {
    {HotkeyId::EndPlay, "开启陪玩/结束陪玩", "该快捷键可控制陪玩功能的开启与暂停"},
    {HotkeyId::PressVoice, "开麦对话", "长按该快捷键并松开，可发送语音消息给角色"},
    {HotkeyId::VoiceCall, "语音通话", "该快捷键可控制和角色的通话模式开启与结束"},
};

QByteArray portable(const QKeySequence& sequence)
{
    return sequence.toString(QKeySequence::PortableText).toUtf8();
}

}

SettingsShortcutPage::SettingsShortcutPage(settings::SettingsHost& host)
    : m_host(host)
{
    setStyleSheet(StyleSheet::clear());
    for (const auto& row : kRows) {
        const int id = int(row.id);
        auto* item = new SettingsShortcutItem(m_host, QString::fromUtf8(row.title),
                                              QString::fromUtf8(row.description), this);
        m_rows.insert(id, item);
        m_rowList.append(item);
        if (const QKeySequence bound = currentBinding(id); !bound.isEmpty())
            item->setKeySequence(bound);
        connect(item, &SettingsShortcutItem::keySequenceChanged, this,
                [this, id](const QKeySequence& sequence) {
                    onShortcutChanged(id, sequence);
                    refreshConflictHints();
                });
        connect(item, &SettingsShortcutItem::keySequenceCleared, this, [this, id] {
            onShortcutChanged(id, {});
            refreshConflictHints();
        });
    }
    refreshConflictHints();
}

QKeySequence SettingsShortcutPage::currentBinding(int id) const
{
    if (id < kFirstBindable || id > kLastBindable)
        return {};
    return m_host.hotkeyBinding(HotkeyId(id));
}

void SettingsShortcutPage::onShortcutChanged(int id, const QKeySequence sequence)
{
    const QKeySequence old = currentBinding(id);
    auto& host = m_host;
    if (sequence.isEmpty()) {
        host.setHotkeyBinding(HotkeyId(id), {});
        UserConfig::setShortcut(HotkeyId(id), {});
        if (SettingsSyncService* sync = host.sync())
            sync->pushHotkey(id, {});
        reportChange(id, old, {});
        return;
    }
    if (HotkeyId(id) == HotkeyId::PressVoice && sequence[0].key() == Qt::Key_Space) {
        writeLog(LogWarning, kTag, "onShortcutChanged: 拒绝空格键作为开麦对话快捷键（与打字冲突）");
        refuse(id, QStringLiteral("空格键不可用于开麦对话，会与打字冲突，请选择其他按键"));
        return;
    }
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it.key() != id && it.value()->keySequence() == sequence) {
            writeLog(LogWarning, kTag, "onShortcutChanged: 内部冲突 id=%d 与 id=%d 同为 %s，回滚",
                     id, it.key(), portable(sequence).constData());
            refuse(id, QStringLiteral("该快捷键已被已有功能占用，请选择其他按键"));
            return;
        }
    }
    if (!host.setHotkeyBinding(HotkeyId(id), sequence)) {
        writeLog(LogWarning, kTag,
                 "onShortcutChanged: SetBinding 失败 id=%d seq=%s，可能被其他程序占用，回滚", id,
                 portable(sequence).constData());
        refuse(id, QStringLiteral("快捷键注册失败，可能被其他程序占用，请选择其他按键"));
        return;
    }
    UserConfig::setShortcut(HotkeyId(id), sequence);
    if (SettingsSyncService* sync = host.sync())
        sync->pushHotkey(id, sequence);
    reportChange(id, old, sequence);
}

void SettingsShortcutPage::refuse(int id, const QString& toast)
{
    revertRow(id);
    ToastWidget::show(this, toast);
}

void SettingsShortcutPage::revertRow(int id)
{
    if (SettingsShortcutItem* item = m_rows.value(id))
        item->setKeySequence(currentBinding(id));
}

void SettingsShortcutPage::reportChange(int id, const QKeySequence& old,
                                        const QKeySequence& current)
{
    const QJsonObject info{{"options", QString::number(id)},
                           {"original", old.toString(QKeySequence::NativeText)},
                           {"current", current.toString(QKeySequence::NativeText)}};
    reportClick(ElementId::ShortcutsModifyBtn, PageId::SettingPage, m_host.settingPageSession(),
                {{"shortcuts_modify_info",
                  QJsonDocument(info).toJson(QJsonDocument::Compact).toStdString()}});
}

void SettingsShortcutPage::refreshConflictHints()
{
    for (SettingsShortcutItem* item : std::as_const(m_rows)) {
        if (item->hasConflict())
            item->setConflict(false);
    }
    const QList<int> ids = m_rows.keys();
    for (int i = 0; i < ids.size(); ++i) {
        for (int j = i + 1; j < ids.size(); ++j) {
            SettingsShortcutItem* a = m_rows[ids[i]];
            SettingsShortcutItem* b = m_rows[ids[j]];
            if (a->keySequence().isEmpty() || a->keySequence() != b->keySequence())
                continue;
            for (SettingsShortcutItem* item : {a, b}) {
                if (!item->hasConflict())
                    item->setConflict(true);
            }
            writeLog(LogInfo, kTag, "refreshConflictHints: 检测到冲突 seq=%s",
                     portable(a->keySequence()).constData());
        }
    }
}

void SettingsShortcutPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!rect().isValid())
        return;
    m_scale = width() / kDesignWidth;
    const double s = m_scale;
    const int left = px(33, s, 0);
    const int right = px(47, s, 0);
    const int minimumHeight = px(88, s, 32);
    const int gap = px(20, s, 4);
    const int rowWidth = width() - left - right;
    int y = px(37, s, 0);
    for (SettingsShortcutItem* item : std::as_const(m_rowList)) {
        item->applyScale(s);
        const int height = std::max(minimumHeight, item->preferredHeight(rowWidth));
        item->setGeometry(left, y, rowWidth, height);
        y += height + gap;
    }
}

}
