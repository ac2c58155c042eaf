// The preferences store: what Get/Set/Load/Save do with the file and the
// protected storage, and that the file survives power cuts and bad content.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "Isolation.h"
#include "SmallDisk.h"
#include "base/ModernPreferences.h"
#include "MemorySecretStore.h"
#include "platform/SystemLog.h"

using ModernPreferences::Prefs;

class TestPreferences : public QObject
{
    Q_OBJECT

private:
    MemorySecretStore mSecrets;
    QString mFolder;

    QString prefsPath() const { return mFolder + QStringLiteral("/KestrovaTV.prefs"); }

    void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(mFolder);
        QFile f(prefsPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QJsonObject fileObject()
    {
        QFile f(prefsPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

private slots:
    void initTestCase()
    {
        SecretStore::setInstance(&mSecrets);
        mFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/KestrovaTV");
    }

    void init()
    {
        mSecrets.reset();
        QDir(mFolder).removeRecursively();
    }

    void nilAndAbsent()
    {
        {
            Prefs p(QStringLiteral("KestrovaTV"));
            p.Load();
            QVERIFY(!p.Get(QStringLiteral("never")).isValid());
            p.Set(QStringLiteral("name"), QVariant());
            QVERIFY(!p.Get(QStringLiteral("name")).isValid());
            p.Set(QStringLiteral("autoplay"), true);
            p[QStringLiteral("winTop")] = 120;
            QVERIFY(p.Save());
            QJsonObject o = fileObject();
            QVERIFY(o.contains(QStringLiteral("name")));
            QVERIFY(o.value(QStringLiteral("name")).isNull());
        }
        Prefs again(QStringLiteral("KestrovaTV"));
        QVERIFY(again.Load());
        QVERIFY(!again.Get(QStringLiteral("name")).isValid());
        QCOMPARE(again.Get(QStringLiteral("autoplay")).toBool(), true);
        QCOMPARE(QVariant(again[QStringLiteral("winTop")]).toInt(), 120);
    }

    void typedReads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("asBool"); // invalid: nullopt
        QTest::addColumn<QVariant>("asInt");
        const QVariant none;
        QTest::newRow("true") << QByteArray("true") << QVariant(true) << none;
        QTest::newRow("false") << QByteArray("false") << QVariant(false) << none;
        QTest::newRow("string no") << QByteArray("\"no\"") << none << none;
        QTest::newRow("string true") << QByteArray("\"true\"") << none << none;
        QTest::newRow("string number") << QByteArray("\"120\"") << none << none;
        QTest::newRow("one") << QByteArray("1") << none << QVariant(1);
        QTest::newRow("zero") << QByteArray("0") << none << QVariant(0);
        QTest::newRow("negative") << QByteArray("-40") << none << QVariant(-40);
        QTest::newRow("integral double") << QByteArray("120.0") << none << QVariant(120);
        QTest::newRow("fraction") << QByteArray("120.5") << none << none;
        QTest::newRow("int max") << QByteArray("2147483647") << none << QVariant(2147483647);
        QTest::newRow("int min") << QByteArray("-2147483648") << none << QVariant(int(-2147483647 - 1));
        QTest::newRow("above int") << QByteArray("2147483648") << none << none;
        QTest::newRow("below int") << QByteArray("-2147483649") << none << none;
        QTest::newRow("1e12") << QByteArray("1e12") << none << none;
        QTest::newRow("null") << QByteArray("null") << none << none;
        QTest::newRow("array") << QByteArray("[1]") << none << none;
        QTest::newRow("object") << QByteArray("{\"a\":true}") << none << none;
    }

    void typedReads()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, asBool);
        QFETCH(QVariant, asInt);
        writeFile("{\"value\":" + json + "}");
        Prefs p(QStringLiteral("KestrovaTV"));
        QVERIFY(p.Load());
        const std::optional<bool> b = p.GetBool(QStringLiteral("value"));
        const std::optional<int> i = p.GetInt(QStringLiteral("value"));
        QCOMPARE(b.has_value(), asBool.isValid());
        if (b)
            QCOMPARE(*b, asBool.toBool());
        QCOMPARE(i.has_value(), asInt.isValid());
        if (i)
            QCOMPARE(*i, asInt.toInt());
        QVERIFY(!p.GetBool(QStringLiteral("absent")) && !p.GetInt(QStringLiteral("absent")));
    }

    void typedReadsOfValuesSetThisRun()
    {
        Prefs p(QStringLiteral("KestrovaTV"));
        p.Load();
        p.Set(QStringLiteral("autoplay"), true);
        p.Set(QStringLiteral("winTop"), -20);
        p.Set(QStringLiteral("winMaximized"), QVariant());
        QCOMPARE(p.GetBool(QStringLiteral("autoplay")), std::optional<bool>(true));
        QCOMPARE(p.GetInt(QStringLiteral("winTop")), std::optional<int>(-20));
        QVERIFY(!p.GetBool(QStringLiteral("winMaximized")));
        QVERIFY(!p.GetInt(QStringLiteral("autoplay")));
    }

    // The file lives in the application data folder's "KestrovaTV", whatever
    // names the application and its organisation carry.
    void fileLocation()
    {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString appName = QCoreApplication::applicationName();
        for (const QString &org : {QString(), QStringLiteral("Kestrova")}) {
            QCoreApplication::setOrganizationName(org);
            QCoreApplication::setApplicationName(QStringLiteral("SomeProgram"));
            QCOMPARE(ModernPreferences::folder(QStringLiteral("KestrovaTV")), base + QStringLiteral("/KestrovaTV"));
            Prefs p(QStringLiteral("KestrovaTV"));
            p.Load();
            QCOMPARE(p.filePath(), base + QStringLiteral("/KestrovaTV/KestrovaTV.prefs"));
        }
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(appName);
    }

    void saveBeforeLoadFails()
    {
        Prefs p(QStringLiteral("KestrovaTV"));
        p.Set(QStringLiteral("name"), QStringLiteral("x"));
        QVERIFY(!p.Save());
        QVERIFY(!QFile::exists(prefsPath()));
    }

    void missingFileCreatesFolder()
    {
        Prefs p(QStringLiteral("KestrovaTV"));
        QVERIFY(!p.Load());
        QVERIFY(QDir(mFolder).exists());
        QVERIFY(p.Save());
        QVERIFY(QFile::exists(prefsPath()));
    }

    void tokensMoveOutOfTheFile()
    {
        mSecrets.entries.insert(QStringLiteral("KestrovaTV/refresh_token"), QStringLiteral("old-refresh"));
        writeFile(R"({"access_token":"acc-1","refresh_token":null,"name":"Dr. Smile","extra":{"nested":[1,2]}})");
        Prefs p(QStringLiteral("KestrovaTV"));
        QVERIFY(p.Load());
        QCOMPARE(p.Get(QStringLiteral("access_token")).toString(), QStringLiteral("acc-1"));
        QVERIFY(!p.Get(QStringLiteral("refresh_token")).isValid()); // null removed the stored one
        QVERIFY(!mSecrets.entries.contains(QStringLiteral("KestrovaTV/refresh_token")));
        QCOMPARE(mSecrets.entries.value(QStringLiteral("KestrovaTV/access_token")), QStringLiteral("acc-1"));
        QVERIFY(p.Save());
        QJsonObject o = fileObject();
        QVERIFY(!o.contains(QStringLiteral("access_token")));
        QVERIFY(!o.contains(QStringLiteral("refresh_token")));
        QCOMPARE(o.value(QStringLiteral("name")).toString(), QStringLiteral("Dr. Smile"));
        // Keys nobody uses survive unchanged.
        QCOMPARE(o.value(QStringLiteral("extra")).toObject().value(QStringLiteral("nested")).toArray().size(), 2);
    }

    void tokenSetWritesThroughAndNilRemoves()
    {
        Prefs p(QStringLiteral("KestrovaTV"));
        p.Load();
        QString big(8192, QLatin1Char('t'));
        p.Set(QStringLiteral("access_token"), big);
        QCOMPARE(mSecrets.entries.value(QStringLiteral("KestrovaTV/access_token")), big);
        QCOMPARE(p.Get(QStringLiteral("access_token")).toString(), big);
        p.Set(QStringLiteral("access_token"), QVariant());
        QVERIFY(!mSecrets.entries.contains(QStringLiteral("KestrovaTV/access_token")));
        QVERIFY(!p.Get(QStringLiteral("access_token")).isValid());
        QVERIFY(!QFile::exists(prefsPath())); // a token change never writes the file
    }

    // The tokens come from the protected storage after Load has returned:
    // loaded() follows the answers, or the bound when they do not come. An
    // answer after the bound still counts unless Set came first; tokens of an
    // old file go to the storage once it has answered for them, or at the bound.
    void tokensAnswerAroundTheBound_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: none
        QTest::addColumn<QString>("answer"); // before the bound, after it, never
        QTest::addColumn<bool>("setAfterLoaded");
        QTest::addColumn<QVariant>("token"); // Get at the end; invalid: nil
        QTest::addColumn<QVariant>("stored"); // the storage's entry at the end; invalid: none
        const QByteArray none;
        const QByteArray fileToken(R"({"eula_agree":true,"access_token":"from-file"})");
        const QByteArray fileNull(R"({"eula_agree":true,"access_token":null})");
        const QVariant kept(QStringLiteral("kept")), fromFile(QStringLiteral("from-file")), typed(QStringLiteral("typed"));
        QTest::newRow("late, within the bound") << none << "before" << false << kept << kept;
        QTest::newRow("never") << none << "never" << false << QVariant() << kept;
        QTest::newRow("after the bound") << none << "after" << false << kept << kept;
        QTest::newRow("after the bound, Set first") << none << "after" << true << typed << typed;
        QTest::newRow("file token, within the bound") << fileToken << "before" << false << fromFile << fromFile;
        QTest::newRow("file token, never") << fileToken << "never" << false << fromFile << fromFile;
        QTest::newRow("file token, after the bound") << fileToken << "after" << false << fromFile << fromFile;
        QTest::newRow("file null, within the bound") << fileNull << "before" << false << QVariant() << QVariant();
    }

    void tokensAnswerAroundTheBound()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, answer);
        QFETCH(bool, setAfterLoaded);
        QFETCH(QVariant, token);
        QFETCH(QVariant, stored);
        const QString access = QStringLiteral("access_token"), entry = QStringLiteral("KestrovaTV/access_token");
        mSecrets.entries.insert(entry, QStringLiteral("kept"));
        if (!file.isNull())
            writeFile(file);
        mSecrets.holdReads = true;
        Prefs p(QStringLiteral("KestrovaTV"));
        int loads = 0;
        connect(&p, &Prefs::loaded, this, [&] { ++loads; });
        QCOMPARE(p.Load(), !file.isNull());
        QCOMPARE(loads, 0);
        QCOMPARE(mSecrets.heldReads(), 2);
        QVERIFY(!p.Get(access).isValid());
        QCOMPARE(mSecrets.entries.value(entry), QStringLiteral("kept")); // the file's token waits for the answer
        if (!file.isNull())
            QCOMPARE(p.Get(QStringLiteral("eula_agree")).toBool(), true);

        if (answer == QLatin1String("before")) {
            mSecrets.answerReads();
            QCOMPARE(loads, 1);
        } else {
            QVERIFY(QTest::qWaitFor([&] { return loads > 0; }, 20000));
            QCOMPARE(mSecrets.heldReads(), 2); // the bound came first
            if (setAfterLoaded)
                p.Set(access, QStringLiteral("typed"));
            if (answer == QLatin1String("after"))
                mSecrets.answerReads();
        }
        QCOMPARE(loads, 1);
        QCOMPARE(p.Get(access), token);
        QCOMPARE(mSecrets.entries.contains(entry), stored.isValid());
        if (stored.isValid())
            QCOMPARE(mSecrets.entries.value(entry), stored.toString());
        QVERIFY(!p.Get(QStringLiteral("refresh_token")).isValid());
        // An old file's tokens leave it with the next save, which comes soon.
        QCOMPARE(p.savePending(), !file.isNull());
    }

    // An answer for a store that is gone reaches nobody: its file's token
    // is never handed on.
    void answerAfterTheStoreIsGone()
    {
        mSecrets.entries.insert(QStringLiteral("KestrovaTV/access_token"), QStringLiteral("kept"));
        writeFile(R"({"access_token":"from-file"})");
        mSecrets.holdReads = true;
        {
            Prefs p(QStringLiteral("KestrovaTV"));
            QVERIFY(p.Load());
        }
        QCOMPARE(mSecrets.heldReads(), 2);
        mSecrets.answerReads();
        QCOMPARE(mSecrets.heldReads(), 0);
        QCOMPARE(mSecrets.entries.value(QStringLiteral("KestrovaTV/access_token")), QStringLiteral("kept"));
    }

    void refusedTokenWriteStaysInMemoryOnly()
    {
        QStringList logged;
        SystemLog::setSinkForTests([&](int, const QString &t) { logged << t; });
        mSecrets.failWrites = true;
        Prefs p(QStringLiteral("KestrovaTV"));
        p.Load();
        p.Set(QStringLiteral("refresh_token"), QStringLiteral("secret-value-123"));
        QCOMPARE(p.Get(QStringLiteral("refresh_token")).toString(), QStringLiteral("secret-value-123"));
        QVERIFY(p.Save());
        QVERIFY(!QFile(prefsPath()).open(QIODevice::ReadOnly) || !fileObject().contains(QStringLiteral("refresh_token")));
        QFile f(prefsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("secret-value-123"));
        QVERIFY(!logged.isEmpty());
        for (const QString &line : logged)
            QVERIFY2(!line.contains(QStringLiteral("secret-value-123")), qPrintable(line));
        SystemLog::setSinkForTests({});
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray random(4096, '\0');
        for (char &c : random)
            c = char(QRandomGenerator::global()->bounded(256));
        QTest::newRow("random bytes") << random;
        QTest::newRow("array") << QByteArray("[1,2,3]");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("string") << QByteArray("\"eula_agree\"");
        QTest::newRow("truncated object") << QByteArray("{\"eula_agree\":true,\"playl");
        QTest::newRow("10 MB of text") << QByteArray(10 * 1024 * 1024, 'x');
    }

    void badFiles()
    {
        QFETCH(QByteArray, content);
        writeFile(content);
        Prefs p(QStringLiteral("KestrovaTV"));
        QVERIFY(!p.Load());
        QVERIFY(!p.Get(QStringLiteral("eula_agree")).isValid());
        QVERIFY(p.foundBadFile());
        QCOMPARE(p.keptBadFile(), prefsPath() + QStringLiteral(".bad"));
        QFile bad(prefsPath() + QStringLiteral(".bad"));
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QCOMPARE(bad.readAll(), content);
        p.Set(QStringLiteral("eula_agree"), true);
        QVERIFY(p.Save());
        QCOMPARE(fileObject().value(QStringLiteral("eula_agree")).toBool(), true);
    }

    void goodAndMissingFilesAreNotBad()
    {
        Prefs missing(QStringLiteral("KestrovaTV"));
        QVERIFY(!missing.Load());
        QVERIFY(!missing.foundBadFile());
        writeFile(R"({"eula_agree":true})");
        Prefs good(QStringLiteral("KestrovaTV"));
        QVERIFY(good.Load());
        QVERIFY(!good.foundBadFile());
        QVERIFY(good.keptBadFile().isEmpty());
        QVERIFY(!QFileInfo::exists(prefsPath() + QStringLiteral(".bad")));
    }

    // Each bad file is kept: an earlier one is never replaced, and the
    // preferences file is replaced only once the bad one was moved aside.
    void everyBadFileIsKept()
    {
        const QList<QByteArray> contents{"first bad", "[\"second bad\"]", "{\"third\":"};
        const QStringList names{QStringLiteral(".bad"), QStringLiteral(".bad.1"), QStringLiteral(".bad.2")};
        for (int i = 0; i < contents.size(); ++i) {
            writeFile(contents.at(i));
            Prefs p(QStringLiteral("KestrovaTV"));
            QVERIFY(!p.Load());
            QCOMPARE(p.keptBadFile(), prefsPath() + names.at(i));
            p.Set(QStringLiteral("round"), i);
            QVERIFY(p.Save());
        }
        for (int i = 0; i < contents.size(); ++i) {
            QFile bad(prefsPath() + names.at(i));
            QVERIFY(bad.open(QIODevice::ReadOnly));
            QCOMPARE(bad.readAll(), contents.at(i));
        }
        QCOMPARE(fileObject().value(QStringLiteral("round")).toInt(), 2);
    }

    // Entries that are not a regular file of a sane size are never opened
    // as one: a FIFO would block in open(), /dev/zero never ends. Each is
    // moved aside as it is (nothing is copied out of it) and the store
    // starts empty; the next save writes a fresh file.
    void entriesThatAreNotRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a FIFO") << "link to fifo";
        QTest::newRow("link to /dev/zero") << "link to /dev/zero";
        QTest::newRow("char device") << "char device";
        QTest::newRow("folder") << "folder";
        QTest::newRow("file over the size bound") << "huge";
    }

    void entriesThatAreNotRegularFiles()
    {
        QFETCH(QString, kind);
        QDir().mkpath(mFolder);
        const QByteArray path = QFile::encodeName(prefsPath());
        const QByteArray fifo = QFile::encodeName(mFolder + QStringLiteral("/fifo"));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (kind == QLatin1String("link to fifo")) {
            QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
            QVERIFY(QFile::link(QString::fromLocal8Bit(fifo), prefsPath()));
        } else if (kind == QLatin1String("link to /dev/zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), prefsPath()));
        } else if (kind == QLatin1String("char device")) {
            if (::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
                QSKIP("device nodes cannot be made here; the link to /dev/zero covers a device");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(prefsPath() + QStringLiteral("/inside")));
        } else {
            QFile f(prefsPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(Prefs::kMaxFileBytes + 1)); // sparse: costs no disk
        }
        struct stat before {};
        QCOMPARE(::lstat(path.constData(), &before), 0);

        // Should the store open a FIFO after all, a writer comes after a
        // while to let it go, and the test fails instead of hanging.
        std::atomic<bool> loaded{false}, rescued{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 200 && !loaded; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            while (!loaded) {
                rescued = true;
                for (const QByteArray &end : {path, fifo}) {
                    const int fd = ::open(end.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        Prefs p(QStringLiteral("KestrovaTV"));
        const bool result = p.Load();
        loaded = true;
        watchdog.join();
        QVERIFY2(!rescued, "the store opened the entry and waited in it");

        QVERIFY(!result);
        QVERIFY(p.foundBadFile());
        QCOMPARE(p.keptBadFile(), prefsPath() + QStringLiteral(".bad"));
        struct stat kept {};
        QCOMPARE(::lstat(QFile::encodeName(p.keptBadFile()).constData(), &kept), 0);
        QCOMPARE(kept.st_mode & S_IFMT, before.st_mode & S_IFMT);
        QCOMPARE(kept.st_ino, before.st_ino); // moved, not copied
        QVERIFY(!QFileInfo::exists(prefsPath()) && !QFileInfo(prefsPath()).isSymLink());
        p.Set(QStringLiteral("eula_agree"), true);
        QVERIFY(p.Save());
        QCOMPARE(fileObject().value(QStringLiteral("eula_agree")).toBool(), true);
    }

    void unreadableFileIsKeptAndReplaced()
    {
        if (::geteuid() == 0)
            QSKIP("root reads a file of mode 000; a folder in the file's place covers a file that cannot be read");
        writeFile(R"({"eula_agree":true})");
        QVERIFY(QFile::setPermissions(prefsPath(), QFileDevice::Permissions()));
        Prefs p(QStringLiteral("KestrovaTV"));
        QVERIFY(!p.Load());
        QCOMPARE(p.keptBadFile(), prefsPath() + QStringLiteral(".bad"));
        QVERIFY(p.Save());
        QVERIFY(QFile::setPermissions(p.keptBadFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    // A bad file in a folder that allows no change: it cannot be kept aside,
    // so it is left as it is and no save replaces it.
    void badFileThatCannotBeKeptIsNeverReplaced()
    {
        SmallDisk disk(mFolder);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        writeFile("not json");
        QVERIFY(disk.makeReadOnly());
        Prefs p(QStringLiteral("KestrovaTV"));
        QVERIFY(!p.Load());
        QVERIFY(p.foundBadFile());
        QVERIFY(p.keptBadFile().isEmpty());
        p.Set(QStringLiteral("eula_agree"), true);
        QVERIFY(!p.Save());
        QFile f(prefsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("not json"));
        QCOMPARE(QDir(mFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList(QStringLiteral("KestrovaTV.prefs")));
    }

    void saveFailureReportsFalse()
    {
        Prefs p(QStringLiteral("KestrovaTV"));
        p.Load();
        // The file's place is taken by a folder: nothing can be written there.
        QDir().mkpath(prefsPath());
        p.Set(QStringLiteral("name"), QStringLiteral("x"));
        QVERIFY(!p.Save());
        QCOMPARE(p.Get(QStringLiteral("name")).toString(), QStringLiteral("x"));
    }

    void fullDiskKeepsTheOldFile()
    {
        SmallDisk disk(mFolder);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        Prefs p(QStringLiteral("KestrovaTV"));
        p.Load();
        p.Set(QStringLiteral("eula_agree"), true);
        p.Set(QStringLiteral("playlist"), QStringLiteral("0\tfile:///clip.mp4\t\tClip\t100"));
        QVERIFY(p.Save());
        QFile f(prefsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray old = f.readAll();
        f.close();
        QVERIFY(disk.fill());

        // A small file (it stays in the save buffer) and one larger than the buffer.
        for (const QString &playlist : {QStringLiteral("short"), QString(100000, QLatin1Char('x'))}) {
            p.Set(QStringLiteral("playlist"), playlist);
            QVERIFY(!p.Save());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), old);
            f.close();
            QStringList left = QDir(mFolder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
            left.sort();
            QCOMPARE(left, QStringList({QStringLiteral("KestrovaTV.prefs"), QStringLiteral("filler")}));
        }
        QCOMPARE(p.Get(QStringLiteral("playlist")).toString().size(), 100000); // memory keeps the change

        // Room again: the next save writes.
        QVERIFY(QFile::remove(mFolder + QStringLiteral("/filler")));
        p.Set(QStringLiteral("playlist"), QStringLiteral("after"));
        QVERIFY(p.Save());
        QCOMPARE(fileObject().value(QStringLiteral("playlist")).toString(), QStringLiteral("after"));
    }

    // The store never writes a file that its own Load would refuse: one of
    // exactly kMaxFileBytes is written and loads again; a save past it is
    // refused, by Save and by the save that follows a change, and the stored
    // file stays byte for byte. ("Could not save preferences." at quit is
    // what a failed Save brings.)
    void saveNeverPassesTheReadersBound()
    {
        QStringList logged;
        SystemLog::setSinkForTests([&](int, const QString &t) { logged << t; });
        const auto noSink = qScopeGuard([] { SystemLog::setSinkForTests({}); });
        Prefs p(QStringLiteral("KestrovaTV"));
        p.Load();
        p.Set(QStringLiteral("eula_agree"), true);
        p.Set(QStringLiteral("playlist"), QStringLiteral("1\tbrushing-basics-red\t\tBrushing Basics\t100"));
        p.Set(QStringLiteral("name"), QString());
        QVERIFY(p.Save());
        QFile f(prefsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray stored = f.readAll();
        f.close();
        // Each character of the name adds one byte to the file.
        const qsizetype fits = qsizetype(Prefs::kMaxFileBytes - stored.size());
        auto unchanged = [&] {
            QFile now(prefsPath());
            return now.open(QIODevice::ReadOnly) && now.readAll() == stored &&
                   QDir(mFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
                       QStringList(QStringLiteral("KestrovaTV.prefs"));
        };

        p.Set(QStringLiteral("name"), QString(fits + 1, QLatin1Char('x')));
        QVERIFY(!p.Save()); // one byte past the bound
        QVERIFY(unchanged());
        QVERIFY2(logged.filter(QString::number(Prefs::kMaxFileBytes)).size() == 1, qPrintable(logged.join('|')));

        // A change far past it: the save that follows it is refused too.
        p.Set(QStringLiteral("name"), QString(2 * Prefs::kMaxFileBytes, QLatin1Char('y')));
        QVERIFY(p.savePending());
        QVERIFY(QTest::qWaitFor([&] { return !p.savePending(); }, 30000));
        QVERIFY(unchanged());
        QVERIFY2(logged.filter(QStringLiteral("Could not save preferences")).size() == 1, qPrintable(logged.join('|')));
        QCOMPARE(p.Get(QStringLiteral("name")).toString().size(), 2 * Prefs::kMaxFileBytes); // memory keeps it

        // Exactly at the bound: written, and it loads again.
        p.Set(QStringLiteral("name"), QString(fits, QLatin1Char('x')));
        QVERIFY(p.Save());
        QCOMPARE(QFileInfo(prefsPath()).size(), Prefs::kMaxFileBytes);
        Prefs again(QStringLiteral("KestrovaTV"));
        QVERIFY(again.Load());
        QVERIFY(!again.foundBadFile());
        QCOMPARE(again.Get(QStringLiteral("name")).toString().size(), fits);
        QCOMPARE(again.Get(QStringLiteral("playlist")), p.Get(QStringLiteral("playlist")));
    }

    // Changes reach the file soon after the first change of a burst, not
    // only at quit: one write for the burst, and a stream of changes never
    // puts it off.
    void changesReachTheFileSoon()
    {
        Prefs p(QStringLiteral("KestrovaTV"));
        p.Load();
        int row = 0;
        for (; row < 50; ++row)
            p.Set(QStringLiteral("playlist"), QStringLiteral("row %1").arg(row));
        QVERIFY(p.savePending());
        QVERIFY(!QFile::exists(prefsPath()));
        // Changes go on while the test waits; the save comes all the same.
        QVERIFY(QTest::qWaitFor(
            [&] {
                p.Set(QStringLiteral("playlist"), QStringLiteral("row %1").arg(row++));
                return QFile::exists(prefsPath());
            },
            20000));
        QVERIFY(fileObject().value(QStringLiteral("playlist")).toString().startsWith(QStringLiteral("row ")));
        // The change made after that save gets there too, and then nothing waits.
        QVERIFY(p.savePending());
        QVERIFY(QTest::qWaitFor([&] { return !p.savePending(); }, 20000));
        QCOMPARE(fileObject().value(QStringLiteral("playlist")).toString(), QStringLiteral("row %1").arg(row - 1));
    }

    // A power cut in the middle of saving: the program is killed while it
    // saves as fast as it can; the file it leaves must still load.
    void killedWhileSavingLeavesALoadableFile()
    {
        for (int round = 0; round < 3; ++round) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer")});
            QVERIFY(writer.waitForStarted());
            QVERIFY(writer.waitForReadyRead(20000)); // it has saved at least once
            QTest::qWait(150 + 70 * round);
            writer.kill();
            writer.waitForFinished();
            Prefs p(QStringLiteral("KestrovaTV"));
            QVERIFY2(p.Load(), "the file left by the killed writer does not load");
            QVERIFY(p.Get(QStringLiteral("playlist")).toString().startsWith(QStringLiteral("saved ")));
            QVERIFY(!QFile::exists(prefsPath() + QStringLiteral(".bad")));
        }
    }
};

// Writer mode: saves a growing playlist again and again until killed.
static int runWriter()
{
    MemorySecretStore secrets;
    SecretStore::setInstance(&secrets);
    Prefs p(QStringLiteral("KestrovaTV"));
    p.Load();
    QString payload;
    for (int i = 0;; ++i) {
        payload += QStringLiteral("0\tfile:///video%1.mp4\t\tVideo %1\t100\n").arg(i % 1000);
        if (payload.size() > 200000)
            payload.clear();
        p.Set(QStringLiteral("playlist"), QStringLiteral("saved %1 ").arg(i) + payload);
        if (!p.Save())
            return 1;
        if (i == 0) {
            fputs("saved\n", stdout);
            fflush(stdout);
        }
    }
}

int main(int argc, char *argv[])
{
    bool writer = argc > 1 && qstrcmp(argv[1], "--writer") == 0;
    if (!writer)
        isolateTestProcess(); // the writer inherits the folders of its test
    QApplication app(argc, argv);
    if (writer)
        return runWriter();
    TestPreferences test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferences.moc"
