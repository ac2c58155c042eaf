// The rows of the playlist as their creators hand them in (the pickers with
// the service's names, playlist files, dropped files): what a row keeps of a
// cell, that what is exported always imports again, and that huge names
// never cost the stored playlist.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "SuiteMain.h"
#include "MemorySecretStore.h"
#include "PlaylistSuite.h"
#include "RecordingDialogs.h"
#include "base/FileTypes.h"
#include "base/ModernPreferences.h"
#include "platform/Shared.h"
#include "playlist/MainWindow.h"
#include "playlist/SegmentList.h"
#include "playlist/SegmentListModel.h"
#include "shell/App.h"

namespace {
ModernPreferences::Prefs *prefs() { return ModernPreferences::Preferences(); }

QStringList cells(SegmentList *list, int row)
{
    QStringList out;
    for (int c = 0; c < SegmentListModel::kColumns; ++c)
        out << list->Cell(row, c);
    return out;
}
} // namespace

class TestSegmentList : public QObject
{
    Q_OBJECT

    MemorySecretStore mSecrets;
    RecordingDialogs *mDialogs = nullptr;
    QTemporaryDir mDir;

private slots:
    void initTestCase()
    {
        SecretStore::setInstance(&mSecrets);
        ModernPreferences::Initialise(QStringLiteral("KestrovaTV"));
        prefs()->Load();
        mDialogs = new RecordingDialogs;
    }

    void init()
    {
        prefs()->Set(QStringLiteral("playlist"), QVariant());
        *mDialogs = RecordingDialogs();
        Dialogs::setInstance(mDialogs);
    }

    void cleanup()
    {
        delete existing<MainWindow>();
        QCoreApplication::processEvents();
    }

    void cleanupTestCase()
    {
        delete mDialogs;
        ModernPreferences::Reset();
    }

    // A control character in a cell (NUL and the other C0 controls, DEL, the
    // C1 controls) becomes a space in the row, as tabs and line breaks do, and
    // so does a line or paragraph separator in a title,
    // whether the row comes from a picker or from a playlist file; the
    // exported playlist holds the row as the list shows it and imports again.
    void controlCharactersBecomeSpaces_data()
    {
        QTest::addColumn<bool>("fromFile"); // else added as the pickers add rows
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleanSlug");
        QTest::addColumn<QString>("cleanName");
        const QString nul = QString(QChar(0));
        QTest::newRow("NUL in a name") << false << "brushing-basics-red" << "Brushing" + nul + "Basics"
                                       << "brushing-basics-red" << "Brushing Basics";
        QTest::newRow("NUL in a slug") << false << "brushing" + nul + "red" << "Brushing Basics"
                                       << "brushing red" << "Brushing Basics";
        QTest::newRow("C0 controls") << false << "a\x01" "b" << "\x07\x1B[31mRed\x1F\x08"
                                     << "a b" << "  [31mRed  ";
        QTest::newRow("tab and line breaks") << false << "crowns\tgreen" << "Crowns\t&\r\nBridges\n"
                                             << "crowns green" << "Crowns &  Bridges ";
        QTest::newRow("DEL and C1 controls")
            << false << QStringLiteral("teal\u0085") << QStringLiteral("Whitening\u007F\u0080\u0085\u009F\u00A0Veneers")
            << "teal " << QStringLiteral("Whitening    \u00A0Veneers");
        // In a title only: a slug or a file's name may hold them.
        QTest::newRow("line and paragraph separators")
            << false << QStringLiteral("spring\u2028green") << QStringLiteral("Spring\u2028Summer\u2029Smiles")
            << QStringLiteral("spring\u2028green") << "Spring Summer Smiles";
        QTest::newRow("line and paragraph separators in a playlist file")
            << true << QStringLiteral("spring\u2028green") << QStringLiteral("Spring\u2028Summer\u2029Smiles")
            << QStringLiteral("spring\u2028green") << "Spring Summer Smiles";
        QTest::newRow("C0, DEL and C1 controls in a playlist file")
            << true << QStringLiteral("spring\u001B") << QStringLiteral("Spring\u007F\u0001Smiles\u009B")
            << "spring " << "Spring  Smiles ";
    }

    void controlCharactersBecomeSpaces()
    {
        QFETCH(bool, fromFile);
        QFETCH(QString, slug);
        QFETCH(QString, name);
        QFETCH(QString, cleanSlug);
        QFETCH(QString, cleanName);
        MainWindow *w = openMainWindow();
        SegmentList *list = w->SegmentsList();
        const QStringList clean{"1", cleanSlug, "", cleanName, "100"};
        if (fromFile) {
            const QString file = mDir.filePath(QStringLiteral("controls-in.ktvp"));
            QVERIFY(writeWholeFile(file, (QStringLiteral("1\t") + slug + "\t\t" + name + "\t100\n").toUtf8()));
            mDialogs->nextOpenPaths << file;
            w->ImportPlaylist();
            QCOMPARE(mDialogs->messages, QStringList());
        } else {
            list->AddRow({"1", slug, "", name, "100"});
            list->setListIndex(list->LastAddedRowIndex());
        }
        QCOMPARE(list->ListCount(), 1);
        QCOMPARE(cells(list, 0), clean);

        const QString file = mDir.filePath(QStringLiteral("controls.ktvp"));
        mDialogs->nextSavePaths << file;
        w->ExportPlaylist();
        QCOMPARE(mDialogs->messages, QStringList());
        QCOMPARE(readWholeFile(file), (clean.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());

        list->RemoveAllRows();
        mDialogs->nextOpenPaths << file;
        w->ImportPlaylist();
        QCOMPARE(mDialogs->messages, QStringList()); // no "Error accessing file."
        QCOMPARE(list->ListCount(), 1);
        QCOMPARE(cells(list, 0), clean);
    }

    // Each cell is kept up to its column's bound, cut there (never between
    // the two halves of a character), by AddRow and by setCell alike; an own
    // file's address, percent-encoded from the longest Windows path, fits.
    void cellsAreBounded_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kept");
        const int title = SegmentListModel::TitleColumn, source = SegmentListModel::SourceColumn;
        QTest::newRow("25-million-character name") << title << QString(25000000, QLatin1Char('n')) << 1000;
        QTest::newRow("name at the bound") << title << QString(1000, QLatin1Char('n')) << 1000;
        QTest::newRow("name one over the bound") << title << QString(1001, QLatin1Char('n')) << 1000;
        QTest::newRow("character outside the BMP across the bound")
            << title << QString(999, QLatin1Char('n')) + QStringLiteral("\U0001F600 more") << 999;
        QTest::newRow("file name of 255 characters") << title << QString(255, QChar(0x65E5)) << 255;
        const QString windowsLongPath = QStringLiteral("C:/") + QString(32767 - 3, QChar(0x65E5));
        const QString address = QUrl::fromLocalFile(windowsLongPath).toString(QUrl::FullyEncoded);
        QTest::newRow("Windows long path, encoded") << source << address << int(address.size());
        const QString linuxPath = QLatin1Char('/') + QString(4095 / 3, QChar(0x65E5));
        const QString linuxAddress = QUrl::fromLocalFile(linuxPath).toString(QUrl::FullyEncoded);
        QTest::newRow("Linux PATH_MAX path, encoded") << source << linuxAddress << int(linuxAddress.size());
        QTest::newRow("25-million-character slug") << source << QString(25000000, QLatin1Char('s')) << 300000;
        QTest::newRow("long kind") << int(SegmentListModel::KindColumn) << QString(100000, QLatin1Char('1')) << 64;
        QTest::newRow("long icon cell") << int(SegmentListModel::IconColumn) << QString(100000, QLatin1Char('i')) << 1000;
        QTest::newRow("long volume") << int(SegmentListModel::VolumeColumn) << QString(100000, QLatin1Char('9')) << 64;
    }

    void cellsAreBounded()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, kept);
        QVERIFY(kept <= SegmentListModel::maxLength(column));
        SegmentList list;
        QStringList row{"1", "brushing-basics-red", "", "Brushing Basics", "100"};
        row[column] = text;
        list.AddRow(row);
        QCOMPARE(list.Cell(0, column).size(), qsizetype(kept));
        QVERIFY(list.Cell(0, column) == text.left(kept));
        list.AddRow({"1", "crowns-bridges-green", "", "Crowns & Bridges", "100"});
        list.setCell(1, column, text);
        QVERIFY(list.Cell(1, column) == text.left(kept));
    }

    // The practice's case: an education list with two names of millions of
    // characters (each under the bound of an answer). Both OKs add rows
    // whose names are cut; the stored playlist stays small, is saved, and
    // loads again at the next start with both rows. A playlist file with
    // such a name imports the same way.
    void hugeNamesKeepThePlaylist()
    {
        MainWindow *w = openMainWindow();
        SegmentList *list = w->SegmentsList();
        const QString huge = QString(4000000, QLatin1Char('A'));
        for (const QString &slug : {QStringLiteral("brushing-basics-red"), QStringLiteral("crowns-bridges-green")}) {
            list->AddRow({"1", slug, "", huge, "100"});
            list->setListIndex(list->LastAddedRowIndex());
        }
        const QString stored = prefs()->Get(QStringLiteral("playlist")).toString();
        const QString expected = QStringLiteral("1\tbrushing-basics-red\t\t%1\t100\n1\tcrowns-bridges-green\t\t%1\t100")
                                     .arg(huge.left(SegmentListModel::kMaxTitleLength));
        QCOMPARE(stored, expected);
        QVERIFY(prefs()->Save());
        QVERIFY(QFileInfo(prefs()->filePath()).size() < 16 * 1024);
        {
            ModernPreferences::Prefs next(QStringLiteral("KestrovaTV"));
            QVERIFY(next.Load());
            QVERIFY(!next.foundBadFile());
            QCOMPARE(next.Get(QStringLiteral("playlist")).toString(), expected);
        }

        const QString file = mDir.filePath(QStringLiteral("huge.ktvp"));
        QVERIFY(writeWholeFile(file, "3\tspring-summer\t\t" + QByteArray(10000000, 'S') + "\t90\n"));
        mDialogs->nextOpenPaths << file;
        w->ImportPlaylist();
        QCOMPARE(mDialogs->messages, QStringList());
        QCOMPARE(list->ListCount(), 3);
        QCOMPARE(cells(list, 2), (QStringList{"3", "spring-summer", "", QString(1000, QLatin1Char('S')), "90"}));
    }
};

KTV_TEST_MAIN(TestSegmentList, App, Suite::OwnFolders, FileTypes::Initialize)

#include "tst_segmentlist.moc"
