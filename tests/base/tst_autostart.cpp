// Launch at system start: the item writes and deletes exactly one autostart
// entry (in a private XDG_CONFIG_HOME), the mark follows only a write or
// delete that worked, and a failure is told and changes nothing.
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QtTest>
#include <chrono>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "RecordingDialogs.h"
#include "SmallDisk.h"
#include "base/MainMenuBar.h"
#include "base/WindowsLaunchMenu.h"
#include "platform/Autostart.h"

// Tests the menu item that turns launch at system start on and off, together with the Autostart
// read and write beneath it. XDG_CONFIG_HOME points at a temporary folder, so the entry lands at
// autostart/kestrovatv.desktop inside it. Before each test, init removes that folder, or a file
// put at its path, and clears the recorded messages. Each toggle goes through Event_Action, which
// changes the check mark only when the file change worked and records one message when it did not.
// Reads of whatever sits at the entry's path run on a detached thread with a 30 second bound, so a
// hang fails the test instead of stalling the run.
class TestAutostart : public QObject
{
    Q_OBJECT

    QTemporaryDir mConfig;
    // Created in initTestCase, cleared in init and deleted in cleanupTestCase.
    RecordingDialogs *mDialogs = nullptr;

    QString folder() const { return mConfig.path() + QStringLiteral("/autostart"); }
    QString entry() const { return folder() + QStringLiteral("/kestrovatv.desktop"); }

    // An empty result stands for both a missing file and an empty one; the tests only compare it
    // with known content.
    static QString readAll(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        // A failing QVERIFY here records the failure but returns only from this helper, so the
        // calling test carries on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // What Autostart::read gave, read on a thread of its own: a read that
    // hangs (open() of a FIFO waits for a writer, /dev/zero never ends) turns
    // into finished == false after the bound instead of stalling the suite.
    struct ReadOutcome {
        bool finished = false;
        bool ok = false;
        QString command;
        QString error;
    };
    static ReadOutcome readWithWatchdog()
    {
        // The promise is shared with the thread so that it outlives this function if the wait
        // gives up. The detached thread may then stay blocked in the read until the process ends.
        auto promise = std::make_shared<std::promise<ReadOutcome>>();
        std::future<ReadOutcome> answer = promise->get_future();
        std::thread([promise] {
            ReadOutcome r;
            r.ok = Autostart::read(r.command, &r.error);
            r.finished = true;
            promise->set_value(r);
        }).detach();
        // When the wait times out, the default outcome is returned, and its finished value of
        // false is what the test checks.
        if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return ReadOutcome();
        return answer.get();
    }

    QStringList execLines() const
    {
        QStringList lines;
        // Lines starting with Exec= are kept from any group, so an entry written once should give
        // a list of one.
        for (const QString &line : readAll(entry()).split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("Exec=")))
                lines << line;
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mConfig.isValid());
        // It is set before any read or write, so Autostart::location resolves inside the temporary
        // folder, as itemSettings checks.
        qputenv("XDG_CONFIG_HOME", mConfig.path().toUtf8());
        mDialogs = new RecordingDialogs;
    }

    void init()
    {
        QDir(folder()).removeRecursively();
        // Both calls are needed: removeRecursively clears a folder, and remove clears a regular
        // file that some tests leave at the folder's path.
        QFile::remove(folder());
        mDialogs->messages.clear();
    }

    void cleanupTestCase() { delete mDialogs; }

    void itemSettings()
    {
        WindowsLaunchMenu item;
        QCOMPARE(item.objectName(), QStringLiteral("aWindowsLaunchMenu"));
        QCOMPARE(item.text(), QStringLiteral("Launch KestrovaTV on System Start"));
        QVERIFY(item.isCheckable());
        QVERIFY(!item.isChecked());
        QVERIFY(item.shortcut().isEmpty());
        QCOMPARE(Autostart::location(), entry());
    }

    void toggleWritesAndDeletesExactlyOneEntry()
    {
        QVERIFY(QDir().mkpath(folder()));
        writeFile(folder() + QStringLiteral("/other.desktop"), "[Desktop Entry]\nExec=other\n");
        WindowsLaunchMenu item;
        QVERIFY(WindowsLaunchMenu::RunValue().isEmpty());

        QVERIFY(!item.Event_Action()); // never counts as handled
        QVERIFY(item.isChecked());
        // The other entry stays: only the program's own file is added next to it.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("kestrovatv.desktop"), QStringLiteral("other.desktop")}));
        const QString exe = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        // The Exec line holds the quoted application path, and RunValue reads back exactly the
        // command the item writes.
        QCOMPARE(execLines(), QStringList(QStringLiteral("Exec=\"%1\"").arg(exe)));
        QCOMPARE(WindowsLaunchMenu::RunValue(), WindowsLaunchMenu::command());
        QVERIFY(readAll(entry()).startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(readAll(entry()).contains(QStringLiteral("\nType=Application\n")));

        QVERIFY(!item.Event_Action());
        QVERIFY(!item.isChecked());
        QVERIFY(!QFile::exists(entry()));
        QVERIFY(WindowsLaunchMenu::RunValue().isEmpty());
        QCOMPARE(readAll(folder() + QStringLiteral("/other.desktop")), QStringLiteral("[Desktop Entry]\nExec=other\n"));

        // And on again: the entry comes back, the first write having made the folder.
        QDir(folder()).removeRecursively();
        QVERIFY(!item.Event_Action());
        QVERIFY(item.isChecked());
        QCOMPARE(execLines().size(), 1);
        QVERIFY(mDialogs->messages.isEmpty());
    }

    void chosenFromTheMenu()
    {
        // Qt flips a checkable item by itself; the mark must still follow the file.
        auto *item = new WindowsLaunchMenu;
        QMenu *file = MainMenuBar::instance()->menu(QStringLiteral("FileMenu"));
        file->insertAction(file->actions().at(2), item);
        QCOMPARE(MainMenuBar::instance()->item(QStringLiteral("aWindowsLaunchMenu")), item);
        // QAction::trigger flips the mark before the action is emitted, so the item has to set the
        // mark from the outcome of the file change.
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(QFile::exists(entry()));
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!QFile::exists(entry()));

        // A failing write from the menu leaves the mark off.
        QVERIFY(QDir(folder()).removeRecursively());
        // A regular file at the folder's path makes the write fail, so the mark stays off and one
        // message is recorded.
        writeFile(folder(), "a file where the folder should be");
        item->trigger();
        QVERIFY(!item->isChecked());
        QCOMPARE(mDialogs->messages.size(), 1);
        file->removeAction(item);
        delete item;
    }

    void foreignEntryReadsCheckedAndIsDeleted()
    {
        QVERIFY(QDir().mkpath(folder()));
        writeFile(entry(), "[Desktop Entry]\nType=Application\nExec=/opt/somewhere/else --flag\n");
        // RunValue returns the Exec value of any entry at the path, even one for another program,
        // so a foreign entry reads as on.
        QCOMPARE(WindowsLaunchMenu::RunValue(), QStringLiteral("/opt/somewhere/else --flag"));
        WindowsLaunchMenu item;
        item.setChecked(!WindowsLaunchMenu::RunValue().isEmpty()); // as the main window does
        // Turning off from that state deletes the foreign entry rather than writing over it.
        QVERIFY(!item.Event_Action());
        QVERIFY(!item.isChecked());
        QVERIFY(!QFile::exists(entry()));
    }

    void entryWithoutExecReadsEmpty()
    {
        QVERIFY(QDir().mkpath(folder()));
        // Only an Exec key inside the Desktop Entry group counts. One in another group is ignored,
        // and a group without the key reads as empty.
        writeFile(entry(), "[Other]\nExec=not this group\n[Desktop Entry]\nName=x\n");
        QVERIFY(WindowsLaunchMenu::RunValue().isEmpty());
    }

    // Whatever sits in the entry's place, the read ends at once: anything but
    // a regular file within the bound is an error (the item reads it as not
    // set), and a real entry put back afterwards reads again.
    void oddThingsInTheEntrysPlaceDoNotHang_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readable");
        // Only the link to a real entry must read. A FIFO, direct or through a link, /dev/zero, a
        // folder and an oversized file must each fail without blocking.
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("link to a FIFO") << "link to fifo" << false;
        QTest::newRow("link to /dev/zero") << "link to zero" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("oversized file") << "oversized" << false;
        QTest::newRow("link to an entry") << "link to entry" << true;
    }

    void oddThingsInTheEntrysPlaceDoNotHang()
    {
        QFETCH(QString, kind);
        QFETCH(bool, readable);
        QVERIFY(QDir().mkpath(folder()));
        const QString aside = mConfig.path() + QStringLiteral("/aside");
        QFile::remove(aside);
        const QByteArray name = QFile::encodeName(entry());
        const QByteArray good = "[Desktop Entry]\nType=Application\nExec=\"/opt/kestrovatv/kestrovatv\"\n";
        if (kind == QLatin1String("fifo")) {
            // A named pipe made at the entry's path with mode 0600. Opening it for reading would
            // block until a writer came.
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == QLatin1String("link to fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(aside).constData(), 0600), 0);
            QVERIFY(QFile::link(aside, entry()));
        } else if (kind == QLatin1String("link to zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), entry()));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(entry()));
        } else if (kind == QLatin1String("oversized")) {
            // A real entry at its head, then more than any entry holds.
            writeFile(entry(), good + QByteArray(1024 * 1024, '#'));
        } else {
            writeFile(aside, good);
            QVERIFY(QFile::link(aside, entry()));
        }

        const ReadOutcome odd = readWithWatchdog();
        QVERIFY2(odd.finished, "Autostart::read hangs");
        QCOMPARE(odd.ok, readable);
        if (readable) {
            QCOMPARE(odd.command, QStringLiteral("\"/opt/kestrovatv/kestrovatv\""));
        } else {
            QVERIFY(odd.command.isEmpty());
            // The error must name the entry's path, and RunValue then reads as not set.
            QVERIFY2(odd.error.contains(entry()), qPrintable(odd.error));
            QVERIFY(WindowsLaunchMenu::RunValue().isEmpty());
        }

        // A real entry in its place reads again.
        if (QFileInfo(entry()).isDir() && !QFileInfo(entry()).isSymLink())
            QVERIFY(QDir(entry()).removeRecursively());
        else
            QVERIFY(QFile::remove(entry()));
        writeFile(entry(), good);
        const ReadOutcome back = readWithWatchdog();
        QVERIFY(back.finished && back.ok);
        QCOMPARE(back.command, QStringLiteral("\"/opt/kestrovatv/kestrovatv\""));
        // The file or FIFO set aside is removed so that the next row can create it again.
        QFile::remove(aside);
    }

    void writeFailureTellsAndKeepsTheMark()
    {
        // The autostart folder cannot be made: a regular file holds its place.
        // (A read-only folder would not do: these tests may run as root.)
        writeFile(folder(), "not a folder");
        WindowsLaunchMenu item;
        QVERIFY(!item.Event_Action());
        QVERIFY(!item.isChecked());
        QCOMPARE(mDialogs->messages.size(), 1);
        // The message starts with the turn-on text and names the folder that could not be made.
        QVERIFY(mDialogs->messages.first().startsWith(QStringLiteral("KestrovaTV could not turn on launching")));
        QVERIFY(mDialogs->messages.first().contains(folder()));
        QCOMPARE(readAll(folder()), QStringLiteral("not a folder"));
    }

    void readOnlyFolderTellsAndKeepsTheMark()
    {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders; the regular-file case covers the failure");
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
        WindowsLaunchMenu item;
        QVERIFY(!item.Event_Action());
        // Rights are restored right after the action and before the checks, so a failed check
        // cannot leave behind a folder that init cannot empty.
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!item.isChecked());
        QCOMPARE(mDialogs->messages.size(), 1);
        QVERIFY(!QFile::exists(entry()));
    }

    void fullDiskKeepsTheOldEntry()
    {
        // An entry written before (here by someone else), then the disk fills up.
        SmallDisk disk(folder());
        // When the small disk is not mounted, the test is skipped with the reason it gives.
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        const QByteArray old = "[Desktop Entry]\nType=Application\nExec=/opt/old/kestrovatv\n";
        writeFile(entry(), old);
        QVERIFY(disk.fill());
        WindowsLaunchMenu item;
        QVERIFY(!item.Event_Action());
        QVERIFY(!item.isChecked());
        QCOMPARE(mDialogs->messages.size(), 1);
        QVERIFY(mDialogs->messages.first().startsWith(QStringLiteral("KestrovaTV could not turn on launching")));
        QVERIFY(mDialogs->messages.first().contains(entry()));
        // The old entry is unchanged byte for byte. Listing with QDir::Hidden below means a
        // leftover dot-file would show up as well.
        QCOMPARE(readAll(entry()).toUtf8(), old);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("filler"), QStringLiteral("kestrovatv.desktop")}));
    }

    void deleteFailureTellsAndKeepsTheMark()
    {
        // The entry's name is taken by a folder with content: it cannot be deleted.
        QVERIFY(QDir().mkpath(entry()));
        writeFile(entry() + QStringLiteral("/keep"), "x");
        WindowsLaunchMenu item;
        item.setChecked(true);
        QVERIFY(!item.Event_Action());
        QVERIFY(item.isChecked());
        QCOMPARE(mDialogs->messages.size(), 1);
        QVERIFY(mDialogs->messages.first().startsWith(QStringLiteral("KestrovaTV could not turn off launching")));
        QVERIFY(QFile::exists(entry() + QStringLiteral("/keep")));
    }

    void deletingAnAbsentEntrySucceeds()
    {
        WindowsLaunchMenu item;
        item.setChecked(true);
        // Removing an entry that is not there counts as success: the mark goes off and no message
        // is recorded.
        QVERIFY(!item.Event_Action());
        QVERIFY(!item.isChecked());
        QVERIFY(mDialogs->messages.isEmpty());
    }

    void execQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        // In these rows the path is always double-quoted. A quote, dollar or backquote gets a
        // backslash, and a backslash is doubled; the file's own escaping then doubles every
        // backslash again. A percent sign is doubled, and a line break becomes a backslash
        // followed by n, so it cannot start a new key.
        QTest::newRow("plain") << "/opt/kestrovatv/kestrovatv" << "Exec=\"/opt/kestrovatv/kestrovatv\"";
        QTest::newRow("spaces") << "/home/front desk/Kestrova TV/kestrovatv"
                                << "Exec=\"/home/front desk/Kestrova TV/kestrovatv\"";
        QTest::newRow("quote and dollar") << "/a\"b/$HOME/`x`" << "Exec=\"/a\\\\\"b/\\\\$HOME/\\\\`x\\\\`\"";
        QTest::newRow("backslash") << "/a\\b" << "Exec=\"/a\\\\\\\\b\"";
        QTest::newRow("percent") << "/100%/kestrovatv" << "Exec=\"/100%%/kestrovatv\"";
        QTest::newRow("line break") << "/a\nTerminal=true" << "Exec=\"/a\\nTerminal=true\"";
    }

    void execQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QString error;
        QVERIFY(Autostart::write(path, &error));
        QCOMPARE(execLines(), QStringList(exec));
        // No line may begin Terminal=true, which a raw line break in the path would have produced.
        QVERIFY(!readAll(entry()).contains(QStringLiteral("\nTerminal=true")));
    }
};

QTEST_MAIN(TestAutostart)
#include "tst_autostart.moc"
