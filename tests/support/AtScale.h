#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace test {

/// Runs the cases of this test program that `filter` names, disabled ones too, in a copy of the
/// program on a screen scaled by `factor`: the device pixel ratio is the application's, read once
/// as it starts, so a case at another ratio needs a process of its own. Passes when the copy ran
/// at least one case and every one of them passed; otherwise says what the copy printed.
inline ::testing::AssertionResult passesAtScale(const char* filter, const char* factor)
{
    QProcess alone;
    alone.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
    alone.setProcessEnvironment(environment);
    alone.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    constexpr int kLongestRunMs = 90000;
    if (!alone.waitForFinished(kLongestRunMs)) {
        alone.kill();
        alone.waitForFinished();
        return ::testing::AssertionFailure() << filter << " at " << factor << " did not end:\n"
                                             << alone.readAll().toStdString();
    }
    const QByteArray output = alone.readAll();
    const bool ranOne = output.contains("[  PASSED  ]") && !output.contains("[  PASSED  ] 0 tests");
    if (alone.exitStatus() != QProcess::NormalExit || alone.exitCode() != 0 || !ranOne)
        return ::testing::AssertionFailure()
               << filter << " at " << factor << (ranOne ? " failed" : " ran no case") << ":\n"
               << output.toStdString();
    return ::testing::AssertionSuccess();
}

}
