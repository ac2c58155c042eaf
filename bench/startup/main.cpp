// Start-up time: from process start to the first window shown, the median
// of several runs of the real program, against a bare Qt program that shows
// one window. Prints the figures; asserts nothing.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "Isolation.h"

namespace {
// Starts a process and returns the milliseconds until its log file holds a
// "window" line, or -1.
double timeToWindow(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                    const QString &log)
{
    QFile::remove(log);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    double result = -1;
    while (clock.elapsed() < 30000) {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("window\t")) {
            result = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    p.kill();
    p.waitForFinished(5000);
    return result;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--bare") == 0) {
        // The reference: a bare widget program that shows one window.
        QApplication app(argc, argv);
        QWidget w;
        w.resize(600, 400);
        w.show();
        QFile f(QString::fromLocal8Bit(argv[2]));
        f.open(QIODevice::WriteOnly);
        f.write("window\tbare\n");
        f.close();
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 9;
    QVector<double> program, bare;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir root;
        QProcessEnvironment env = programEnvironment(root.path());
        QString log = env.value(QStringLiteral("KESTROVATV_DIALOG_LOG"));
        program << timeToWindow(QStringLiteral(KTV_PROGRAM), {}, env, log);
        bare << timeToWindow(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare"), log}, env, log);
    }
    double mp = median(program), mb = median(bare);
    printf("startup: %d runs\n", runs);
    printf("  KestrovaTV to first window: median %.1f ms\n", mp);
    printf("  bare Qt window:             median %.1f ms\n", mb);
    printf("  ratio: %.2f\n", mb > 0 ? mp / mb : 0.0);
    return 0;
}
