#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The real program started by a test, with the dialog log it writes.
class ProgramRun
{
public:
    explicit ProgramRun(const QProcessEnvironment &env) : mEnv(env) {}
    ~ProgramRun();

    void start(const QStringList &args = {});
    QProcess &process() { return mProcess; }
    // The lines of the dialog log ("kind<TAB>text").
    QStringList dialogLines() const;
    // Waits (bounded) for a line "kind<TAB>text" to appear in the dialog log.
    bool waitForLine(const QString &kind, const QString &text, int timeoutMs = 20000) const;
    bool waitForFinished(int timeoutMs = 20000);

private:
    QProcessEnvironment mEnv;
    QProcess mProcess;
};
