#pragma once

#include "settings/profile/IPreferencesGateway.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

namespace lumiaro {

class ProfileSettingsDialog;

/// Drives "参数设置": opens the dialog on its loading page, fetches the preferences, keeps the
/// user's edits, checks them and sends only the changed entries. An answer that belongs to an
/// earlier opening of the dialog, or arrives after it closed, is dropped. GUI thread.
class ProfileSettingsManager : public QObject {
    Q_OBJECT

public:
    enum class State { Idle = 0, Loading, Editing, Empty, LoadFailed, Saving, Closed };
    Q_ENUM(State)

    using Preferences = nexo::qz::common::Preferences;

    /// `gateway` is not owned; its creator keeps it. The dialogs go over `host`.
    ProfileSettingsManager(IPreferencesGateway* gateway, QWidget* host, QObject* parent = nullptr);
    ~ProfileSettingsManager() override;

    /// 0 chooses among the server's candidates, 1 also takes a free model id.
    void open(int mode);

    State state() const { return m_state; }
    ProfileSettingsDialog* dialog() const;
    const QMap<QString, QString>& edits() const { return m_edits; }

signals:
    void stateChanged(lumiaro::ProfileSettingsManager::State from,
                      lumiaro::ProfileSettingsManager::State to);

public slots:
    void onLineEditChanged(QString key, QString value);
    void onOptionChanged(QString key, QString value);
    void onCustomInputEmptyChanged(QString key, bool empty);
    void onSaveClicked();
    void onRetryClicked();
    void onDialogClosed();

private:
    void fetch();
    void commit();
    void setState(State state);
    void showDialog(int mode);
    void closeDialog();
    void recordEdit(const QString& key, const QString& value);
    QList<Preferences> collectChanges() const;
    void clearEdits();

    IPreferencesGateway* m_gateway;
    QPointer<QWidget> m_host;
    QPointer<ProfileSettingsDialog> m_dialog;
    State m_state = State::Idle;
    QList<Preferences> m_items;
    QMap<QString, QString> m_edits;
    QSet<QString> m_emptyCustomKeys;
    /// Counts the requests sent; an answer is taken only while its request is the latest.
    quint64 m_epoch = 0;
};

}
