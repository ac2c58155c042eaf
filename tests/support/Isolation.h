#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>

// Gives this test process folders of its own (data, config, cache, temp,
// runtime), so suites running side by side never share a preferences file,
// an instance lock or a hand-off endpoint. Call first thing in main(), before
// the application object exists. Returns the root folder (removed at exit).
QString isolateTestProcess();

// An environment for a child process of the real program with folders of its
// own under root (created): HOME, XDG_* (XDG_RUNTIME_DIR is root/run, mode
// 0700), TMPDIR, and the dialog log root/dialogs.log, so it never waits for a
// person; every host is a closed port on loopback until the test sets its
// own.
QProcessEnvironment programEnvironment(const QString &root);

// The preferences file of a program run with programEnvironment(root), and
// its JSON object (empty when the file is missing or unreadable).
QString programPrefsFile(const QString &root);
QJsonObject readProgramPrefs(const QString &root);
// Writes that file whole, as a program that ran before would have left it;
// false when it cannot be written.
bool writeProgramPrefs(const QString &root, const QJsonObject &prefs);
