#pragma once

#include <QByteArray>
#include <QString>

class MainWindow;

// Helpers of the playlist suites.

// Writes the file (its folder is made first); false when that fails.
bool writeWholeFile(const QString &path, const QByteArray &bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readWholeFile(const QString &path);
// The main window (the shared one, made when none lives), on the screen.
MainWindow *openMainWindow();
