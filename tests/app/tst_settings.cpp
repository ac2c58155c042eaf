// Deployment settings and the hand-off listener's retry: a missing setting
// stops the program with its name, the environment overrides the file, and a
// listener that cannot listen retries at a calm pace.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "Isolation.h"
#include "ProgramRun.h"
#include "platform/HandoffSocket.h"
#include "platform/Settings.h"

namespace {
// Checks how Settings::load reads a key=value file with environment overrides, and how a hand-off
// listener retries when it cannot listen. writeConf writes each key in kAllKeys as
// key=value-of-key and can leave one out. clearOverrides unsets the environment name of every
// Settings key, so an override from one test cannot leak into the next. A failed load reports the
// missing key, with its file name and its environment name, through the out string. One test runs
// a copy of the real program in an empty temporary folder to show it exits with that message.
const char *kAllKeys[] = {"service_host", "asset_host", "maker_web_host", "support_url", "facebook_url",
                          "twitter_url", "instagram_url", "video_host", "video_domain", "video_short_host",
                          "client_id", "client_secret"};

// Each call rewrites the same file in dir. An empty leaveOut matches no key, so all twelve lines
// are written; for example, client_id becomes the line client_id=value-of-client_id.
QString writeConf(const QDir &dir, const QString &leaveOut)
{
    QString path = dir.filePath(QStringLiteral("kestrovatv.conf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (const char *key : kAllKeys) {
        if (leaveOut != QLatin1String(key))
            f.write(QByteArray(key) + "=value-of-" + key + "\n");
    }
    return path;
}

void clearOverrides()
{
    // Walking Key(k) up to KeyCount takes the names from Settings itself, not from kAllKeys.
    for (int k = 0; k < Settings::KeyCount; ++k)
        qunsetenv(Settings::envName(Settings::Key(k)).toLatin1().constData());
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void missingSettingIsNamed_data()
    {
        QTest::addColumn<QString>("leaveOut");
        QTest::addColumn<QString>("env");
        QTest::newRow("service host") << "service_host" << "KESTROVATV_SERVICE_HOST";
        QTest::newRow("client secret") << "client_secret" << "KESTROVATV_CLIENT_SECRET";
        QTest::newRow("short video host") << "video_short_host" << "KESTROVATV_VIDEO_SHORT_HOST";
    }

    void missingSettingIsNamed()
    {
        QFETCH(QString, leaveOut);
        QFETCH(QString, env);
        clearOverrides();
        QTemporaryDir dir;
        QString missing;
        // The load must fail, and the message has to name both the file key and the environment
        // variable that could supply it.
        QVERIFY(!Settings::load(&missing, writeConf(QDir(dir.path()), leaveOut)));
        QVERIFY2(missing.contains(leaveOut) && missing.contains(env), qPrintable(missing));
        // The environment fills the gap.
        qputenv(env.toLatin1().constData(), "localhost:8443");
        // Any value in the variable fills the gap. The variable is then unset, so the next row
        // starts without it.
        QVERIFY(Settings::load(&missing, writeConf(QDir(dir.path()), leaveOut)));
        qunsetenv(env.toLatin1().constData());
    }

    void environmentOverridesTheFile()
    {
        clearOverrides();
        QTemporaryDir dir;
        qputenv("KESTROVATV_SERVICE_HOST", "localhost:8443");
        QVERIFY(Settings::load(nullptr, writeConf(QDir(dir.path()), QString())));
        // The service host comes from the environment, while the asset host and client id keep
        // their file values. An override therefore replaces one key, not the whole file.
        QCOMPARE(Settings::serviceHost(), QStringLiteral("localhost:8443"));
        QCOMPARE(Settings::assetHost(), QStringLiteral("value-of-asset_host"));
        QCOMPARE(Settings::clientId(), QStringLiteral("value-of-client_id"));
        clearOverrides();
    }

    void shippedFileHoldsEverySettingAndNoRealVendorHost()
    {
        clearOverrides();
        QString missing;
        QVERIFY2(Settings::load(&missing, QStringLiteral(KTV_SOURCE_DIR "/config/kestrovatv.conf")), qPrintable(missing));
        // The three host keys must end in .example, a name reserved for examples, so the shipped
        // file points at no real service.
        for (Settings::Key k : {Settings::ServiceHost, Settings::AssetHost, Settings::MakerWebHost})
            QVERIFY(Settings::value(k).endsWith(QLatin1String(".example")));
        QCOMPARE(Settings::clientId(), QStringLiteral("2"));
        QCOMPARE(Settings::value(Settings::VideoHost), QStringLiteral("www.youtube.com"));
        QCOMPARE(Settings::value(Settings::VideoShortHost), QStringLiteral("youtu.be"));
    }

    // The real program without its settings file beside it stops and says why.
    void programWithoutSettingsStops()
    {
        QTemporaryDir root;
        QString copy = root.filePath(QStringLiteral("kestrovatv"));
        QVERIFY(QFile::copy(QStringLiteral(KTV_PROGRAM), copy));
        // Every key's variable is removed, and the copy has no settings file beside it, so it has
        // nothing to load.
        QProcessEnvironment env = programEnvironment(root.path());
        for (int k = 0; k < Settings::KeyCount; ++k)
            env.remove(Settings::envName(Settings::Key(k)));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(copy, {});
        QVERIFY(p.waitForFinished(20000));
        // Exit code 1 and a dialog log naming service_host show that the missing key is reported.
        // The absence of any line starting with window and a tab shows the program stopped before
        // opening a window.
        QCOMPARE(p.exitCode(), 1);
        QFile log(env.value(QStringLiteral("KESTROVATV_DIALOG_LOG")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QByteArray text = log.readAll();
        QVERIFY2(text.contains("service_host") && text.contains("KESTROVATV_SERVICE_HOST"), text.constData());
        QVERIFY(!text.contains("window\t"));
    }

    void failedListenRetriesWithAPause()
    {
        QTemporaryDir dir;
        // A regular file sits where the listener's folder would be, so listening below it must
        // fail whatever the user's rights are.
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        HandoffListener listener(blocker.fileName() + QStringLiteral("/endpoint"));
        listener.listen();
        QVERIFY(!listener.isListening());
        // The 1200 wait covers the first try plus retries at about 500 and 1000. The accepted
        // range of 2 to 4 allows for timer slack in either direction.
        QTest::qWait(1200);
        // One try now, then one every half second: a few, not thousands.
        QVERIFY2(listener.listenAttempts() >= 2 && listener.listenAttempts() <= 4,
                 qPrintable(QString::number(listener.listenAttempts())));
    }
};

int main(int argc, char *argv[])
{
    isolateTestProcess();
    QApplication app(argc, argv);
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
