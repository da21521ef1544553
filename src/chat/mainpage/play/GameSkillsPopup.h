#pragma once

#include "ui/dialogs/OverlayDialog.h"

#include <QPixmap>
#include <QString>

class QFontMetrics;
class QLabel;

namespace lumiaro {

class ClickableLabel;

/// Breaks a path after its separators so that each line fits `width`; a single piece wider than
/// the width stays whole.
QString wrapPathAtSeparators(const QString& text, const QFontMetrics& metrics, int width);

/// The offer of the game-data mod as a skill: a card over the host window with the install path
/// and a one-click install. At most one to a host.
class GameSkillsPopup : public OverlayDialog {
    Q_OBJECT

public:
    /// Null without a host; reuses the host's popup when it has one.
    static GameSkillsPopup* showIn(QWidget* host, const QString& installPath, bool hint);
    static bool isOpenIn(QWidget* host);

    ~GameSkillsPopup() override;

    bool hint() const { return m_hint; }
    bool installed() const { return m_installed; }
    QString installPath() const { return m_installPath; }

    /// What the popup consists of, for whoever checks its look.
    QWidget* card() const { return m_card; }
    QLabel* installButton() const;
    QLabel* pathLabel() const { return m_path; }

    void onInstallClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit GameSkillsPopup(QWidget* host);
    void initUI();
    void relayout();
    /// Loads `resource` into `label` at `size` unless `cache` already has that size and ratio.
    void loadImage(QLabel* label, const QString& resource, QSize size, QPixmap& cache,
                   const char* failure);

    QLabel* m_background = nullptr;
    QWidget* m_card = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_warningIcon = nullptr;
    QLabel* m_hintLine = nullptr;
    QLabel* m_screenshot = nullptr;
    QLabel* m_path = nullptr;
    ClickableLabel* m_installButton = nullptr;
    ClickableLabel* m_closeButton = nullptr;
    QString m_installPath;
    bool m_hint = false;
    bool m_installed = false;
    QPixmap m_backgroundCache;
    QPixmap m_screenshotCache;
};

/// Offers the skills plug-in for the game, unless it is another game or the shipped plug-in is
/// already installed.
namespace GameSkillsLauncher {

/// `activeLaunch` is true when the user starts the game from the chat page. Null when nothing is
/// shown.
GameSkillsPopup* Show(QWidget* host, const QString& gameId, bool activeLaunch);

}

}
