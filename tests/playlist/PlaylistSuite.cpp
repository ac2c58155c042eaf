#include "PlaylistSuite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "platform/Shared.h"
#include "playlist/MainWindow.h"

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

MainWindow *openMainWindow()
{
    MainWindow *w = shared<MainWindow>();
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("main window not exposed");
    return w;
}
