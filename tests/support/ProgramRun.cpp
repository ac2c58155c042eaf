/*
 * Starts the program built as KTV_PROGRAM with the environment given at construction, its output
 * forwarded to the test's. It reads the dialog log file named by KESTROVATV_DIALOG_LOG in that
 * same environment. The destructor kills a program still running.
 */
#include "ProgramRun.h"

#include <QFile>
#include <QtTest>

ProgramRun::~ProgramRun()
{
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.kill();
        mProcess.waitForFinished(5000);
    }
}

void ProgramRun::start(const QStringList &args)
{
    mProcess.setProcessEnvironment(mEnv);
    mProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    mProcess.start(QStringLiteral(KTV_PROGRAM), args);
    mProcess.waitForStarted(30000);
}

QStringList ProgramRun::dialogLines() const
{
    QFile f(mEnv.value(QStringLiteral("KESTROVATV_DIALOG_LOG")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ProgramRun::waitForLine(const QString &kind, const QString &text, int timeoutMs) const
{
    const QString line = kind + QLatin1Char('\t') + text;
    // The whole log file is read again on each poll; until the file exists no line matches.
    return QTest::qWaitFor([&] { return dialogLines().contains(line); }, timeoutMs);
}

bool ProgramRun::waitForFinished(int timeoutMs)
{
    return QTest::qWaitFor([&] { return mProcess.state() == QProcess::NotRunning; }, timeoutMs);
}
