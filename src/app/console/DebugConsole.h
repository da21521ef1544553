#pragma once

#include <QString>
#include <QUrlQuery>

#include <array>
#include <functional>

class DesktopNotifier;

namespace lumiaro {

class ChatMainPage;
class MainWindowManager;

namespace console {

/// A typed text cut at its first "?": the part before it, trimmed and upper-cased, and the query
/// after it, as typed.
struct CommandText {
    QString head;
    QUrlQuery query;
};
CommandText splitCommand(const QString& text);

/// The value of the first query item named `name` in any letter case; empty when there is none.
QString parameter(const QUrlQuery& query, const QString& name);

/// One command of the console: its name in upper case and what it does to the chat page (which
/// may be null) with the query.
struct Command {
    qsizetype length;
    const char* name;
    void (*handler)(ChatMainPage* page, const QUrlQuery& query);
};
const std::array<Command, 17>& commands();

/// Runs `text` when it is a command ("vyr://" in any case, a name, an optional query). True when
/// the text must not be sent as a chat message: a command that ran, or any "vyr://" text while
/// the console is switched off.
bool tryHandleDebugCommand(ChatMainPage* page, const QString& text, bool consoleOn);

/// Lets every chat page run typed commands while `consoleOn` answers true; by default while the
/// remote switch "show-settings-debug-page" is on. "vyr://debug" then opens the settings' debug
/// dialog; "vyr://env" asks for the environment selection, which `linkEnvironment` shows. The
/// commands open their windows through the navigator `windows` and show their cards through
/// `notifier`; both outlive the console.
void installDebugConsole(MainWindowManager& windows, DesktopNotifier& notifier,
                         std::function<bool()> consoleOn = {});

/// What "vyr://debug" opens; nothing until set.
void setDebugDialogOpener(std::function<void(ChatMainPage* page)> opener);

}

}
