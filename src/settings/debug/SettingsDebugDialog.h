#pragma once

#include "settings/debug/ConfigDump.h"
#include "ui/dialogs/OverlayDialog.h"

#include <QFutureWatcher>
#include <QList>

class ElideLabel;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}
class SettingsToggleItem;

/// For testers: the room scene's debug tools switch, the build's and the device's identities,
/// and a readable dump of the configuration stores, made on a worker thread. Every value copies.
class SettingsDebugDialog : public OverlayDialog {
    Q_OBJECT
public:
    /// One identity with its copy button.
    class DebugInfoRow : public QWidget {
    public:
        DebugInfoRow(const QString& label, QWidget* parent);
        void setValue(const QString& value);
        QString value() const;
        void applyScale(double scale);

    private:
        QLabel* m_label;
        ElideLabel* m_value;
        QPushButton* m_copy;
    };

    /// Shows the recognition model version of `play`, which must outlive it.
    SettingsDebugDialog(const buddy::BuddyPlayStatus& play, QWidget* parent);

    /// Starts a dump unless one runs.
    void refreshQvstDump();

    SettingsToggleItem* debugToolsRow() const { return m_toggleRow; }
    QList<DebugInfoRow*> infoRows() const { return m_infoRows; }
    QList<ConfigDumpSection> sections() const { return m_sections; }
    bool isLoading() const { return m_loading; }
    QWidget* panel() const { return m_panel; }
    QWidget* dumpBody() const { return m_dumpBody; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QPushButton* copyAllButton() const { return m_copyAllButton; }

signals:
    void debugToolsToggleChanged(bool enabled);

public slots:
    void onDebugToolsToggled(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildUi();
    void buildDumpSection(QWidget* parent);
    void updateLayout();
    int layoutDumpSection(int left, int top, int width, double q);
    void refreshInfo();
    void onDumpFinished();
    void rebuildDumpBody();

    const buddy::BuddyPlayStatus& m_play;
    QWidget* m_panel = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_closeButton = nullptr;
    QWidget* m_contentArea = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_scrollWidget = nullptr;
    SettingsToggleItem* m_toggleRow = nullptr;
    QList<DebugInfoRow*> m_infoRows;
    QWidget* m_dumpSection = nullptr;
    QLabel* m_dumpTitle = nullptr;
    QLabel* m_dumpStatus = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_copyAllButton = nullptr;
    QWidget* m_dumpBody = nullptr;
    QVBoxLayout* m_dumpBodyLayout = nullptr;
    QVBoxLayout* m_dumpLayout = nullptr;
    QList<ConfigDumpSection> m_sections;
    QFutureWatcher<QList<ConfigDumpSection>> m_watcher;
    bool m_loading = false;
    bool m_refreshRequestedByUser = false;
    double m_contentScale = 1.0;
};

}
