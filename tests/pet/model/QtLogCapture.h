/*
 * Gathers the text of Qt log messages in memory so that a test can count them, through a handler
 * that finds the living capture by a static pointer.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace pet_test {

/// Collects what Qt's logging receives while it lives.
class QtLogCapture {
public:
    QtLogCapture()
    {
        // Set before the handler goes in, since a lambda passed as a plain function pointer can
        // capture nothing.
        current() = this;
        m_previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                if (current())
                    current()->m_lines.append(text);
            });
    }
    ~QtLogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    const QStringList& lines() const { return m_lines; }
    // Counts lines, not occurrences: a line holding the part twice adds one.
    int count(const QString& part) const
    {
        int n = 0;
        for (const QString& line : m_lines)
            n += line.contains(part);
        return n;
    }

private:
    static QtLogCapture*& current()
    {
        static QtLogCapture* capture = nullptr;
        return capture;
    }
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

}
