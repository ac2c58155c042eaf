#include "ProgramState.h"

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

void ProgramState::requestQuit() { emit quitRequested(); }
