/*
 * Holds one shared state object for the whole process; setFileToOpen emits a change signal, and
 * quitting is only a signal for the application to answer.
 */
#include "ProgramState.h"

#include "platform/Settings.h"

ProgramState &ProgramState::instance()
{
    static ProgramState state;
    return state;
}

void ProgramState::setFileToOpen(const QString &path)
{
    mFileToOpen = path;
    emit fileToOpenChanged();
}

QString ProgramState::updateURL() const
{
    if (mUpdateURL.isEmpty())
        return QStringLiteral("https://") + Settings::makerWebHost() + QLatin1Char('/');
    return mUpdateURL;
}

void ProgramState::requestQuit() { emit quitRequested(); }
