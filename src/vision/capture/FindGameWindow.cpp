/*
 * Picks the window of a running game out of the top-level windows by configured rules. A window
 * becomes a candidate through its process name and, where the rule lists any, its window class;
 * the title only ranks the candidates. The text helpers compare in lower case, while the original
 * spelling is kept for the log. When no candidate remains, a second pass over the same list logs
 * whether a matching window was hidden or minimised.
 */
#include "vision/capture/FindGameWindow.h"

#include "core/log/Log.h"

#include <QString>

#include <optional>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "ScreenCapture";
constexpr int kMinimumWidth = 640;
constexpr int kMinimumHeight = 360;
// A control character not expected in names, so that different pairs give different keys: class
// "ab" with "c.exe" and class "a" with "bc.exe" would otherwise both read "abc.exe".
constexpr QChar kKeySeparator = QChar(0x1F);

struct Candidate {
    platform::WindowHandle handle;
    int width = 0;
    int height = 0;
    QString title;
    QString className;
    QString exeName;
    QByteArray gameKey;
};

// Mutes the repeated warning about a class match without a process match. Only the latest pair is
// remembered, so two such windows in turn are logged each time.
thread_local QString t_lastClassOnlyKey;

QString lowered(const std::string& text)
{
    return QString::fromStdString(text).toLower();
}

QString lowered(const QByteArray& text)
{
    return QString::fromUtf8(text).toLower();
}

/// The part of a process name before its first '.'.
QString processStem(const QByteArray& name)
{
    // "Game.x64.exe" gives "game", and a name without a dot is used whole. A name that begins with
    // a dot gives an empty stem, which contains() rejects.
    const qsizetype dot = name.indexOf('.');
    return lowered(dot < 0 ? name : name.left(dot));
}

bool contains(const QString& text, const QString& part)
{
    // QString finds an empty text in every string, so without this test an empty entry in a rule
    // would match every window.
    return !part.isEmpty() && !text.isEmpty() && text.contains(part);
}

bool selected(const GameWindowRule& rule, int gameId)
{
    // An id of zero or below selects the rules of every game.
    return gameId <= 0 || rule.gameId == gameId;
}

std::optional<GameWindowRule> matchesProcessAndClass(const QList<GameWindowRule>& rules,
                                                     const QString& exeName,
                                                     const QString& className, int gameId)
{
    for (const GameWindowRule& rule : rules) {
        if (!selected(rule, gameId))
            continue;
        for (const QByteArray& process : rule.processNames) {
            // The stem may stand anywhere in the process name: "game" also matches
            // "mygame-win64.exe". exeName and className must arrive in lower case, since only the
            // rule's side is lowered here.
            if (!contains(exeName, processStem(process)))
                continue;
            // A rule without classes is satisfied by the process name alone.
            if (rule.windowClasses.isEmpty())
                return rule;
            for (const QByteArray& windowClass : rule.windowClasses)
                if (contains(className, lowered(windowClass)))
                    return rule;
            // The classes belong to the rule and not to one process name, so its other names would
            // fail the same test; the search moves on to the next rule.
            break;
        }
    }
    return std::nullopt;
}

bool classMatches(const QList<GameWindowRule>& rules, const QString& className, int gameId)
{
    for (const GameWindowRule& rule : rules)
        if (selected(rule, gameId))
            for (const QByteArray& windowClass : rule.windowClasses)
                if (contains(className, lowered(windowClass)))
                    return true;
    return false;
}

int titleScore(const QList<GameWindowRule>& rules, const QString& title, int gameId,
               const QByteArray& gameKey)
{
    const QString lowerTitle = title.toLower();
    int best = 0;
    for (const GameWindowRule& rule : rules) {
        // With a game id, the rules of that game count. Without one, each candidate is scored by
        // the rules bearing the name of the rule it matched, so another game's keywords cannot
        // lift it.
        const bool considered =
            gameId > 0 ? rule.gameId == gameId : gameKey.isEmpty() || rule.name == gameKey;
        if (!considered)
            continue;
        for (const QByteArray& keyword : rule.windowTitles) {
            const QString lowerKeyword = lowered(keyword);
            // The score is the length of the longest keyword found: for "Star Quest Online",
            // "star" gives 4 and "star quest" gives 10, so the result is 10. No match leaves 0.
            if (contains(lowerTitle, lowerKeyword))
                best = std::max(best, int(lowerKeyword.size()));
        }
    }
    return best;
}

void diagnoseMiss(const std::vector<platform::OtherWindow>& windows,
                  const QList<GameWindowRule>& rules, int gameId)
{
    int count = 0;
    bool anyMinimised = false;
    QString sampleTitle, sampleClass, sampleExe;
    for (const platform::OtherWindow& window : windows) {
        const QString exe = lowered(window.exeName);
        if (exe.isEmpty() || !matchesProcessAndClass(rules, exe, lowered(window.className), gameId))
            continue;
        // Usable-looking windows are not counted: those that were too small have already been
        // logged by chooseGameWindow.
        if (window.visible && !window.minimised)
            continue;
        if (count == 0) {
            sampleTitle = QString::fromStdString(window.title);
            sampleClass = QString::fromStdString(window.className);
            sampleExe = QString::fromStdString(window.exeName);
        }
        ++count;
        // A single minimised window is enough for the message to say "minimised" rather than "not
        // visible".
        anyMinimised |= window.minimised;
    }
    if (count > 0)
        writeLog(LogWarning, kTag,
                 "FindGameWindow 未命中: game_id=%d，发现 %d 个匹配窗口但%s（sample: "
                 "title=\"%s\", class=\"%s\", exe=\"%s\"）",
                 gameId, count, anyMinimised ? "处于最小化状态" : "不可见",
                 qUtf8Printable(sampleTitle), qUtf8Printable(sampleClass),
                 qUtf8Printable(sampleExe));
    else
        writeLog(LogInfo, kTag, "FindGameWindow 未命中: game_id=%d，未发现任何匹配窗口", gameId);
}

}

platform::WindowHandle chooseGameWindow(const std::vector<platform::OtherWindow>& windows,
                                        const QList<GameWindowRule>& rules, int gameId)
{
    std::vector<Candidate> candidates;
    for (const platform::OtherWindow& window : windows) {
        if (!window.visible || window.minimised || window.toolWindow)
            continue;
        const QString exe = QString::fromStdString(window.exeName);
        if (exe.isEmpty())
            continue;
        const QString cls = QString::fromStdString(window.className);
        if (const auto rule = matchesProcessAndClass(rules, exe.toLower(), cls.toLower(), gameId)) {
            const QString title = QString::fromStdString(window.title);
            // Either side below the limit rejects the window: 640x360 passes, 800x300 does not.
            // This keeps small windows of the game's process from being chosen.
            if (window.width < kMinimumWidth || window.height < kMinimumHeight) {
                writeLog(LogInfo, kTag,
                         "FindGameWindow 候选窗口尺寸过小: %dx%d, hwnd=0x%p, title=\"%s\", "
                         "class=\"%s\", exe=\"%s\"",
                         window.width, window.height, reinterpret_cast<void*>(window.handle),
                         qUtf8Printable(title), qUtf8Printable(cls), qUtf8Printable(exe));
                continue;
            }
            candidates.push_back(
                {window.handle, window.width, window.height, title, cls, exe, rule->name});
        } else if (classMatches(rules, cls.toLower(), gameId)) {
            const QString key = cls + kKeySeparator + exe;
            // Reached when the class fits a rule but the process name does not, which hints at a
            // process name absent from the rules. The window is only reported, not chosen.
            if (key != t_lastClassOnlyKey) {
                t_lastClassOnlyKey = key;
                writeLog(LogWarning, kTag,
                         "FindGameWindow 类名命中但进程名未命中: exe=\"%s\", class=\"%s\" "
                         "（检查 process_names 配置是否覆盖该进程名）",
                         qUtf8Printable(exe), qUtf8Printable(cls));
            }
        }
    }
    if (candidates.empty()) {
        diagnoseMiss(windows, rules, gameId);
        return platform::WindowHandle::none;
    }
    const Candidate* best = &candidates.front();
    int bestScore = titleScore(rules, best->title, gameId, best->gameKey);
    for (const Candidate& candidate : candidates) {
        const int score = titleScore(rules, candidate.title, gameId, candidate.gameKey);
        // Strictly greater, so the earliest window in the list wins a tie, also when no title
        // matches and every score is 0.
        if (score > bestScore) {
            best = &candidate;
            bestScore = score;
        }
    }
    writeLog(LogInfo, kTag,
             "FindGameWindow 命中: game=\"%s\", game_id=%d, hwnd=0x%p, title=\"%s\", "
             "class=\"%s\", exe=\"%s\", size=%dx%d",
             best->gameKey.constData(), gameId, reinterpret_cast<void*>(best->handle),
             qUtf8Printable(best->title), qUtf8Printable(best->className),
             qUtf8Printable(best->exeName), best->width, best->height);
    return best->handle;
}

platform::WindowHandle FindGameWindow(int gameId)
{
    return chooseGameWindow(platform::topLevelWindows(), gameWindowRules(), gameId);
}

}
