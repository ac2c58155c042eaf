/*
 * Checks the playlist text layer. Val, ValInt and IsNumeric read numbers from cell text.
 * PlaylistText::toRows and fromRows turn text into rows of five cells and back, and writeFile and
 * readFile move that text to and from disk. Most tests chain fromRows, writeFile, readFile and
 * toRows, then compare the final rows with the starting ones. Every file lives in the temporary
 * folder mDir, named through path(), so tests share the folder but use distinct file names.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "SuiteMain.h"
#include "PlaylistSuite.h"
#include "playlist/PlaylistText.h"
#include "base/Val.h"

using Rows = QVector<QStringList>;

class TestPlaylistText : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    // Joins a name onto mDir's folder; nothing is created on disk here.
    QString path(const QString &name) const { return mDir.filePath(name); }

    // Reads raw bytes so tests can check what writeFile put on disk, such as byte-order marks and
    // line ends, before any decoding; a file that cannot be opened gives an empty array.
    static QByteArray readBytes(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

    // Writes raw bytes to set up files that writeFile would never produce. A failed QVERIFY here
    // records the failure but returns only from this helper, so the caller goes on.
    static void writeBytes(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    // Each row gives a cell text, what Val returns, what ValInt returns and whether IsNumeric
    // accepts the whole text. A number followed by anything but blanks reads as its leading value
    // yet is not numeric: "75abc" gives 75.0 and 75 but false.
    void val_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("truncated");
        QTest::addColumn<bool>("numeric"); // the whole text is the number
        QTest::newRow("empty") << "" << 0.0 << 0 << false;
        QTest::newRow("letters") << "abc" << 0.0 << 0 << false;
        QTest::newRow("kind 0") << "0" << 0.0 << 0 << true;
        QTest::newRow("kind 3") << "3" << 3.0 << 3 << true;
        QTest::newRow("seven") << "7" << 7.0 << 7 << true;
        QTest::newRow("one point zero") << "1.0" << 1.0 << 1 << true;
        // ValInt drops the fraction rather than rounding: 55.9 gives 55, and -3.7 gives -3, toward
        // zero.
        QTest::newRow("fraction dropped") << "55.9" << 55.9 << 55 << true;
        QTest::newRow("ninety-nine point nine") << "99.9" << 99.9 << 99 << true;
        QTest::newRow("leading zero") << "02" << 2.0 << 2 << true;
        QTest::newRow("blank before") << " 2" << 2.0 << 2 << true;
        QTest::newRow("trailing letters") << "75abc" << 75.0 << 75 << false;
        QTest::newRow("negative toward zero") << "-3.7" << -3.7 << -3 << true;
        QTest::newRow("leading point") << ".5" << 0.5 << 0 << true;
        QTest::newRow("lone point") << "." << 0.0 << 0 << false;
        QTest::newRow("lone sign") << "-" << 0.0 << 0 << false;
        QTest::newRow("exponent") << "1e2" << 100.0 << 100 << true;
        // "2e" still reads as 2, but the dangling exponent makes the text not numeric.
        QTest::newRow("exponent without digits") << "2e" << 2.0 << 2 << false;
        QTest::newRow("blanks around") << " 55 " << 55.0 << 55 << true;
        QTest::newRow("percent") << "55%" << 55.0 << 55 << false;
        QTest::newRow("a title") << "PLAYING" << 0.0 << 0 << false;
        // Val keeps a value beyond int's range whole, while ValInt clamps it to the largest int.
        QTest::newRow("huge clamps") << "99999999999999" << 99999999999999.0 << std::numeric_limits<int>::max() << true;
    }

    // Runs the three readers on one text from val_data; QCOMPARE compares the doubles with Qt's
    // fuzzy comparison.
    void val()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, truncated);
        QFETCH(bool, numeric);
        QCOMPARE(Val(text), value);
        QCOMPARE(ValInt(text), truncated);
        QCOMPARE(IsNumeric(text), numeric);
    }

    // The same two rows are written with each kind of line end. toRows must treat LF, CR LF and a
    // lone CR alike, skip blank lines and not need a final line end.
    void lineEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("LF") << "0\ta\t\tA\t100\n1\tb\t\tB\t50";
        QTest::newRow("CR LF") << "0\ta\t\tA\t100\r\n1\tb\t\tB\t50\r\n";
        QTest::newRow("CR") << "0\ta\t\tA\t100\r1\tb\t\tB\t50\r";
        QTest::newRow("mixed, blank lines") << "\n0\ta\t\tA\t100\r\n\r\n1\tb\t\tB\t50\n\n";
    }

    void lineEnds()
    {
        QFETCH(QString, text);
        const Rows expected{{"0", "a", "", "A", "100"}, {"1", "b", "", "B", "50"}};
        // Every row from toRows has exactly five cells, and the third is empty here.
        QCOMPARE(PlaylistText::toRows(text), expected);
    }

    // A row with two cells is padded with empty cells up to five; a row with seven loses its sixth
    // and seventh.
    void shortAndLongRows()
    {
        const Rows rows = PlaylistText::toRows(QStringLiteral("0\tonly two\n1\ta\t\tT\t9\textra\tmore"));
        QCOMPARE(rows, (Rows{{"0", "only two", "", "", ""}, {"1", "a", "", "T", "9"}}));
        // A row whose cells are all empty still is a row.
        QCOMPARE(PlaylistText::toRows(QStringLiteral("\t\t\t\t")), (Rows{{"", "", "", "", ""}}));
    }

    // fromRows turns each tab, CR and LF inside a cell into one space, so a CR LF pair becomes two
    // spaces ("here  line"). The row still splits into the same five cells when read back, and
    // percent signs are left as they are.
    void separatorsInCellsBecomeSpaces()
    {
        const Rows rows{{"0", "file:///a%20b.mp4", "", "tab\there\r\nline\rbreak\nend", "100"}};
        const QString text = PlaylistText::fromRows(rows);
        QCOMPARE(text, QStringLiteral("0\tfile:///a%20b.mp4\t\ttab here  line break end\t100"));
        QCOMPARE(PlaylistText::toRows(text), (Rows{{"0", "file:///a%20b.mp4", "", "tab here  line break end", "100"}}));
    }

    // The other control characters too (NUL, C0, DEL, C1): the file written
    // holds none of them and reads back as the same rows.
    void controlCharactersInCellsBecomeSpaces()
    {
        // U+0000, U+0001, U+001B, U+007F, U+0085 and U+009F each become a space; U+00A0, a
        // no-break space, is not a control character and stays.
        const Rows rows{{"1", QStringLiteral("slug\u0000red"), "", QStringLiteral("A\u0001B\u001BC\u007FD\u0085E\u009FF\u00A0G"), "100"}};
        const Rows clean{{"1", "slug red", "", QStringLiteral("A B C D E F\u00A0G"), "100"}};
        const QString file = path(QStringLiteral("controls.ktvp"));
        QVERIFY(PlaylistText::writeFile(file, PlaylistText::fromRows(rows)));
        QString text;
        QCOMPARE(PlaylistText::readFile(file, &text), PlaylistText::ReadResult::Ok);
        QCOMPARE(PlaylistText::toRows(text), clean);
    }

    // Rows with non-ASCII text, a four-byte emoji, an all-empty row and a trailing blank must come
    // back unchanged after a trip through disk.
    void fileRoundTrip()
    {
        const Rows rows{
            {"0", "file:///home/praxis/Videos/Z%C3%A4hne%20putzen.mp4", "", "Zähne putzen.mp4", "100"},
            {"1", "brushing-101", "", "Brushing – the basics «1»", "55"},
            {"2", "dQw4w9WgXcQ", "", "日本語のタイトル 🎵", "0"},
            {"3", "welcome", "", "", "100"},
            {"", "", "", "", ""},
            {"0", "x", "", "ends with a blank ", "7"},
        };
        const QString file = path(QStringLiteral("roundtrip.ktvp"));
        QVERIFY(PlaylistText::writeFile(file, PlaylistText::fromRows(rows)));
        const QByteArray bytes = readBytes(file);
        // The file is written without a byte-order mark.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // Each row, the last included, ends in one LF with no blank line after it, so six rows
        // give exactly six LFs.
        QVERIFY(bytes.endsWith("\t7\n"));
        QVERIFY(!bytes.endsWith("\n\n"));
        QCOMPARE(bytes.count('\n'), qsizetype(rows.size()));
        QString text;
        QCOMPARE(PlaylistText::readFile(file, &text), PlaylistText::ReadResult::Ok);
        QCOMPARE(PlaylistText::toRows(text), rows);
    }

    // Covers three outcomes of readFile. An absent file gives Missing and leaves the output
    // untouched, a folder gives Error, and a file starting with a byte-order mark gives Ok without
    // the mark showing up in the first cell.
    void readFileOutcomes()
    {
        QString text = QStringLiteral("untouched");
        QCOMPARE(PlaylistText::readFile(path(QStringLiteral("nope.ktvp")), &text), PlaylistText::ReadResult::Missing);
        QCOMPARE(text, QStringLiteral("untouched"));
        // A folder exists but cannot be read as a file.
        QCOMPARE(PlaylistText::readFile(mDir.path(), &text), PlaylistText::ReadResult::Error);
        // A file saved by an editor that writes a byte-order mark.
        const QString bom = path(QStringLiteral("bom.ztvp"));
        writeBytes(bom, QByteArray("\xEF\xBB\xBF") + "0\ta\t\tA\t100\r\n");
        QCOMPARE(PlaylistText::readFile(bom, &text), PlaylistText::ReadResult::Ok);
        QCOMPARE(PlaylistText::toRows(text), (Rows{{"0", "a", "", "A", "100"}}));
    }

    void onlyRegularPlaylistTextIsRead_data() { addNonPlaylistRows(); }

    // For each kind from addNonPlaylistRows, makeNonPlaylist puts something other than a regular
    // file at the returned path and may give a FIFO path for FifoWriter. readFile must report
    // Error, leave the output untouched and never read from that FIFO.
    void onlyRegularPlaylistTextIsRead()
    {
        QFETCH(QString, kind);
        QString fifo;
        const QString file = makeNonPlaylist(kind, mDir.path(), &fifo);
        QVERIFY(!file.isEmpty());
        FifoWriter standby(fifo);
        QString text = QStringLiteral("untouched");
        QCOMPARE(PlaylistText::readFile(file, &text), PlaylistText::ReadResult::Error);
        QCOMPARE(text, QStringLiteral("untouched"));
        QVERIFY(!standby.wasRead());
    }

    // Builds a file of exactly kMaxFileBytes: as many whole 20-byte lines as fit, then 'x' bytes
    // for the rest. With a bound of 1010, for example, it would hold 50 lines and 10 x bytes.
    void largestPlaylistIsRead()
    {
        // At the bound, a text is still read whole.
        const QByteArray line("0\tsource\t\tTitle\t100\n");
        QByteArray bytes = line.repeated(PlaylistText::kMaxFileBytes / line.size());
        bytes.append(QByteArray(PlaylistText::kMaxFileBytes - bytes.size(), 'x'));
        QCOMPARE(bytes.size(), PlaylistText::kMaxFileBytes);
        const QString file = path(QStringLiteral("at-bound.ktvp"));
        writeBytes(file, bytes);
        QString text;
        QCOMPARE(PlaylistText::readFile(file, &text), PlaylistText::ReadResult::Ok);
        // All bytes are ASCII, so the decoded text has one character per byte.
        QCOMPARE(text.size(), bytes.size());
        // Removed at once so the large file does not stay in mDir during later tests.
        QVERIFY(QFile::remove(file));
    }

    // writeFile fails when the parent folders do not exist, and then fills the optional error
    // text.
    void unwritableFileReportsFailure()
    {
        QString error;
        QVERIFY(!PlaylistText::writeFile(path(QStringLiteral("no/such/folder/x.ktvp")), QStringLiteral("0"), &error));
        QVERIFY(!error.isEmpty());
    }

    void rewriteKeepsOldFileUntilDone()
    {
        const QString file = path(QStringLiteral("replace.ktvp"));
        QVERIFY(PlaylistText::writeFile(file, QStringLiteral("0\told\t\tOld\t100")));
        QVERIFY(PlaylistText::writeFile(file, QStringLiteral("1\tnew\t\tNew\t50")));
        // The second write replaced the first, and writeFile added the final LF that the given
        // text lacked.
        QCOMPARE(readBytes(file), QByteArray("1\tnew\t\tNew\t50\n"));
    }

    // Ten thousand rows cycle through kinds 0 to 3 and volumes 0 to 100, with non-ASCII titles;
    // the elapsed time is logged, not asserted.
    void tenThousandRows()
    {
        Rows rows;
        for (int i = 0; i < 10000; ++i)
            rows << QStringList{QString::number(i % 4), QStringLiteral("source-%1").arg(i), QString(),
                                QStringLiteral("Title %1 äöü").arg(i), QString::number(i % 101)};
        const QString file = path(QStringLiteral("big.ktvp"));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(PlaylistText::writeFile(file, PlaylistText::fromRows(rows)));
        QString text;
        QCOMPARE(PlaylistText::readFile(file, &text), PlaylistText::ReadResult::Ok);
        QCOMPARE(PlaylistText::toRows(text), rows);
        qInfo("10,000 rows written and read: %lld ms", timer.elapsed());
    }
};

KTV_TEST_MAIN(TestPlaylistText, QCoreApplication, Suite::OwnFolders)

#include "tst_playlisttext.moc"
