/*
 * Runs the settings dialog as a state machine: open() enters Loading, shows the dialog and
 * fetches; the answer leads to Editing, Empty or LoadFailed, and a save goes through Saving to
 * Closed, or back to Editing when it fails. Signals from the dialog fill m_edits, which holds only
 * values that differ from the fetched m_items, and m_emptyCustomKeys, which blocks saving while it
 * has entries. Fetch and commit draw on the same m_epoch, so sending either one outdates an answer
 * still due to the other.
 */
#include "settings/profile/ProfileSettingsManager.h"

#include "core/log/Log.h"
#include "settings/profile/ProfileSettingsDialog.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace lumiaro {

namespace {

constexpr const char* kTag = "profile_settings";

/// Runs `body`; an exception is logged as `failure`, and the answer is false.
bool guarded(const char* failure, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const std::exception&) {
        // Only exceptions derived from std::exception end here; another type would pass through to
        // the caller.
        writeLog(LogWarning, kTag, "%s", failure);
        return false;
    }
}

/// A model id: digits only, after trimming.
bool isModelId(const QString& value)
{
    // The range check takes ASCII digits only, so full-width digits fail. "1024" passes, "10a4"
    // and "-5" do not, and text of nothing but spaces is empty once trimmed.
    const QString trimmed = value.trimmed();
    return !trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
}

}

ProfileSettingsManager::ProfileSettingsManager(IPreferencesGateway* gateway, QWidget* host,
                                               QObject* parent)
    : QObject(parent)
    , m_gateway(gateway)
    , m_host(host)
{
    // Registered under the full name used in the signature of stateChanged, so that the signal can
    // also be delivered through a queued connection.
    qRegisterMetaType<ProfileSettingsManager::State>("lumiaro::ProfileSettingsManager::State");
}

ProfileSettingsManager::~ProfileSettingsManager()
{
    // Disconnecting comes first: closing would otherwise reach onDialogClosed while this object is
    // being destroyed, and emit stateChanged from it.
    if (ProfileSettingsDialog* dialog = m_dialog.data()) {
        disconnect(dialog, nullptr, this, nullptr);
        dialog->close();
        dialog->deleteLater();
    }
}

ProfileSettingsDialog* ProfileSettingsManager::dialog() const
{
    return m_dialog.data();
}

void ProfileSettingsManager::setState(State state)
{
    if (state == m_state)
        return;
    const State from = m_state;
    // Stored before the signal goes out, so a listener that asks state() already gets the new
    // value.
    m_state = state;
    writeLog(LogInfo, kTag, "state: %d -> %d", int(from), int(state));
    emit stateChanged(from, state);
}

void ProfileSettingsManager::open(int mode)
{
    // Empty and LoadFailed still count as open, because their dialog is on screen; a second call
    // is then dropped together with its mode.
    if (m_state != State::Idle && m_state != State::Closed) {
        writeLog(LogInfo, kTag, "open: skipped, state=%d mode=%d", int(m_state), mode);
        return;
    }
    writeLog(LogInfo, kTag, "open: mode=%d", mode);
    // Loading is set and the dialog exists before the request is sent, so even an answer delivered
    // inside the call finds both in place.
    setState(State::Loading);
    showDialog(mode);
    fetch();
}

void ProfileSettingsManager::showDialog(int mode)
{
    if (ProfileSettingsDialog* old = m_dialog.data()) {
        // The state is already Loading here, so a dialogClosed from the old dialog would pass the
        // check in onDialogClosed and end the new opening.
        disconnect(old, nullptr, this, nullptr);
        old->close();
        old->deleteLater();
    }
    auto* dialog = new ProfileSettingsDialog(m_host.data(), mode);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ProfileSettingsDialog::saveClicked, this,
            &ProfileSettingsManager::onSaveClicked);
    connect(dialog, &ProfileSettingsDialog::retryClicked, this,
            &ProfileSettingsManager::onRetryClicked);
    connect(dialog, &ProfileSettingsDialog::dialogClosed, this,
            &ProfileSettingsManager::onDialogClosed);
    connect(dialog, &ProfileSettingsDialog::lineEditChanged, this,
            &ProfileSettingsManager::onLineEditChanged);
    connect(dialog, &ProfileSettingsDialog::optionChanged, this,
            &ProfileSettingsManager::onOptionChanged);
    connect(dialog, &ProfileSettingsDialog::customInputEmptyChanged, this,
            &ProfileSettingsManager::onCustomInputEmptyChanged);
    // A QPointer, which turns null by itself once the dialog is deleted; hence the check before
    // each use.
    m_dialog = dialog;
    dialog->show();
    dialog->raise();
}

void ProfileSettingsManager::fetch()
{
    const quint64 epoch = ++m_epoch;
    // The callback may outlive this object. It tests `self` first and touches members only after
    // that.
    const QPointer<ProfileSettingsManager> self(this);
    try {
        m_gateway->fetchPreferences(
            [self, epoch](bool ok, QList<Preferences> items, QString error) {
                // Closed, or a newer fetch or opening has replaced this one.
                if (!self || self->m_state == State::Closed || epoch != self->m_epoch)
                    return;
                if (!ok) {
                    writeLog(LogWarning, kTag, "fetch failed: %s", qUtf8Printable(error));
                    self->setState(State::LoadFailed);
                    if (self->m_dialog)
                        self->m_dialog->showLoadFailed();
                    return;
                }
                self->m_items = items;
                // Earlier edits were measured against the previous items, so they go as soon as
                // the list is replaced.
                self->clearEdits();
                if (items.isEmpty()) {
                    self->setState(State::Empty);
                    if (self->m_dialog)
                        self->m_dialog->showEmpty();
                    return;
                }
                // Set before the rows are filled, since recordEdit ignores signals that arrive in
                // a state other than Editing or Saving.
                self->setState(State::Editing);
                if (self->m_dialog)
                    self->m_dialog->setItems(items);
            });
    } catch (const std::exception&) {
        writeLog(LogWarning, kTag, "fetch: exception before sending");
        setState(State::LoadFailed);
        if (m_dialog)
            m_dialog->showLoadFailed();
    }
}

void ProfileSettingsManager::recordEdit(const QString& key, const QString& value)
{
    if (m_state != State::Editing && m_state != State::Saving)
        return;
    QString current;
    for (const Preferences& item : m_items) {
        if (QString::fromStdString(item.key()) == key) {
            current = QString::fromStdString(item.value());
            break;
        }
    }
    // Going back to the fetched value removes the edit. With "5" fetched, choosing "7" stores "7",
    // and choosing "5" again leaves nothing to send for that key.
    if (value == current)
        m_edits.remove(key);
    else
        m_edits.insert(key, value);
    if (m_dialog)
        m_dialog->setRowValue(key, value);
}

void ProfileSettingsManager::onLineEditChanged(QString key, QString value)
{
    // Qt does not support exceptions that leave a slot, so they are stopped here.
    guarded("onLineEditChanged failed", [&] { recordEdit(key, value); });
}

void ProfileSettingsManager::onOptionChanged(QString key, QString value)
{
    guarded("onOptionChanged failed", [&] { recordEdit(key, value); });
}

void ProfileSettingsManager::onCustomInputEmptyChanged(QString key, bool empty)
{
    guarded("onCustomInputEmptyChanged failed", [&] {
        // A set, so repeated reports for one row count once and a single report of a filled field
        // lifts the block.
        if (empty)
            m_emptyCustomKeys.insert(key);
        else
            m_emptyCustomKeys.remove(key);
    });
}

void ProfileSettingsManager::onSaveClicked()
{
    // Checked apart from the loop below, which looks only at keys present in m_edits.
    if (!m_emptyCustomKeys.isEmpty()) {
        writeLog(LogWarning, kTag, "onSaveClicked: empty custom model id, count=%d",
                 int(m_emptyCustomKeys.size()));
        if (m_dialog)
            m_dialog->showToast(QStringLiteral("请输入模型 ID"));
        return;
    }
    bool valid = true;
    // A check that failed half way has not validated anything, so nothing is saved.
    const bool checked = guarded("onSaveClicked: validation failed", [&] {
        for (const Preferences& item : m_items) {
            const QString key = QString::fromStdString(item.key());
            // Only edited text model entries are checked; a fetched value the user left alone
            // cannot hold up the save.
            if (item.set_type() != nexo::qz::common::PST_TEXT_MODEL || !m_edits.contains(key))
                continue;
            if (!isModelId(m_edits.value(key))) {
                writeLog(LogWarning, kTag, "onSaveClicked: invalid model id, key=%s",
                         qUtf8Printable(key));
                if (m_dialog)
                    m_dialog->showToast(QStringLiteral("模型 ID 必须为数字"));
                // Leaving the lambda early still makes guarded() return true, so the rejection has
                // to travel in `valid`.
                valid = false;
                return;
            }
        }
    });
    if (checked && valid)
        commit();
}

void ProfileSettingsManager::commit()
{
    const QList<Preferences> changes = collectChanges();
    setState(State::Saving);
    if (m_dialog)
        m_dialog->setBusy(true);
    // Nothing differs from the fetched values, so no request is sent and the epoch stays as it is.
    if (changes.isEmpty()) {
        writeLog(LogInfo, kTag, "commit: 无编辑，直接关闭弹窗（不重启）");
        closeDialog();
        return;
    }
    const quint64 epoch = ++m_epoch;
    const QPointer<ProfileSettingsManager> self(this);
    const int count = int(changes.size());
    try {
        m_gateway->commitPreferences(changes, [self, epoch, count](bool ok, QString error) {
            if (!self || self->m_state == State::Closed || epoch != self->m_epoch)
                return;
            if (ok) {
                writeLog(LogInfo, kTag, "commit: 后台保存成功 (changed=%d)，关闭弹窗（不重启）",
                         count);
                self->closeDialog();
                return;
            }
            writeLog(LogWarning, kTag, "commit failed: %s", qUtf8Printable(error));
            // m_edits is left untouched, so the next click on save collects and sends the same
            // changes again.
            self->setState(State::Editing);
            if (self->m_dialog) {
                self->m_dialog->setBusy(false);
                self->m_dialog->showToast(QStringLiteral("保存失败，请重试"));
            }
        });
    } catch (const std::exception&) {
        writeLog(LogWarning, kTag, "commit: exception before sending");
        setState(State::Editing);
        if (m_dialog) {
            m_dialog->setBusy(false);
            m_dialog->showToast(QStringLiteral("保存失败，请重试"));
        }
    }
}

QList<ProfileSettingsManager::Preferences> ProfileSettingsManager::collectChanges() const
{
    QList<Preferences> changes;
    // Walks the fetched items rather than the edits, which keeps the server's order and leaves out
    // an edit whose key is not in the list.
    for (const Preferences& item : m_items) {
        const QString key = QString::fromStdString(item.key());
        if (!m_edits.contains(key))
            continue;
        Preferences change;
        change.set_key(item.key());
        change.set_name(item.name());
        change.set_set_type(item.set_type());
        change.set_value(m_edits.value(key).toStdString());
        writeLog(LogInfo, kTag, "commit item: key=%s type=%d", item.key().c_str(),
                 int(item.set_type()));
        // The value itself is logged at debug level only; the info line above names just the key
        // and type.
        writeLog(LogDebug, kTag, "commit item value: key=%s value=%s", item.key().c_str(),
                 change.value().c_str());
        changes.append(change);
    }
    return changes;
}

void ProfileSettingsManager::clearEdits()
{
    // Both containers refer to rows of the current list and are emptied together; a key left in
    // m_emptyCustomKeys would block saving in the next opening.
    m_edits.clear();
    m_emptyCustomKeys.clear();
}

void ProfileSettingsManager::closeDialog()
{
    // With a dialog present, the move to Closed is left to onDialogClosed, which its dialogClosed
    // signal calls. Without one, the same cleanup is done here.
    if (m_dialog) {
        m_dialog->close();
        return;
    }
    setState(State::Closed);
    clearEdits();
}

void ProfileSettingsManager::onDialogClosed()
{
    if (m_state == State::Closed)
        return;
    // Set before close() below, so a nested call returns at the check above, and late gateway
    // answers are dropped from here on.
    setState(State::Closed);
    clearEdits();
    // Kept in a local because m_dialog is cleared before the dialog is closed.
    ProfileSettingsDialog* dialog = m_dialog.data();
    m_dialog.clear();
    if (dialog) {
        disconnect(dialog, nullptr, this, nullptr);
        dialog->close();
        // Harmless beside WA_DeleteOnClose: Qt deletes an object once, however often deleteLater()
        // was called.
        dialog->deleteLater();
    }
}

void ProfileSettingsManager::onRetryClicked()
{
    guarded("onRetryClicked failed", [&] {
        // Leaves LoadFailed before fetch() runs, so that a second failure is again a state change
        // and is signalled.
        setState(State::Loading);
        if (m_dialog)
            m_dialog->showLoading();
        fetch();
    });
}

}
