// The three file types: their fields, the movie list as stored, the combined
// filter, the dialog filters and the type of a file by its extension.
#include <QtTest>

#include "base/FileTypes.h"

class TestFileTypes : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot, and each later slot reads the types it sets up.
    // initializeTwiceKeepsOneSet calls it a second time to show that a repeat call leaves a single
    // set.
    void initTestCase() { FileTypes::Initialize(); }

    void combinedFilter()
    {
        // The combined filter holds the three display names joined by ';' in a fixed order: the
        // movie type first, then the two playlist types.
        QCOMPARE(FileTypes::All(), QStringLiteral("All Movie Types;ZEKU TV Playlist;KestrovaTV Playlist"));
        // Folding combine from left to right over the three display names must give exactly the
        // same string as All().
        QCOMPARE(FileTypes::All(), FileTypes::combine(FileTypes::combine(FileTypes::AllMovieTypes().displayName,
                                                                         FileTypes::ZEKUTVPlaylist().displayName),
                                                      FileTypes::KestrovaTVPlaylist().displayName));
    }

    void movieListAsStored()
    {
        const QStringList list = FileTypes::AllMovieTypes().extensionList();
        // The list is kept as stored, with its repeats. It has 37 entries but only 27 distinct
        // ones: .avi repeats once (indexes 0 and 2), and nine entries reappear at the end, so 37 −
        // 1 − 9 = 27.
        QCOMPARE(list.size(), 37);
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 27);
        QCOMPARE(list.at(0), QStringLiteral(".avi"));
        QCOMPARE(list.at(2), QStringLiteral(".avi"));
        // Entries 4 to 12 stand again, in order, as entries 29 to 37.
        QCOMPARE(list.mid(3, 9), list.mid(28, 9));
        QCOMPARE(list.mid(3, 9).first(), QStringLiteral(".wmv"));
        QCOMPARE(list.mid(3, 9).last(), QStringLiteral(".asx"));
        // indexOf returns the first match. Counting from .avi at 0, .mov sits at index 25, just
        // after .mpa.
        QCOMPARE(list.indexOf(QStringLiteral(".mov")), 25);
        // The raw extensions field is the ';'-separated text that extensionList splits. It is not
        // sorted and keeps its duplicates.
        QCOMPARE(FileTypes::AllMovieTypes().extensions,
                 QStringLiteral(".avi;.vfw;.avi;.wmv;.wma;.wm;.asf;.ass;.wvx;.wmx;.wax;.asx;.mp4;.mpe;.mpeg;.mpg;"
                                ".m1s;.m1v;.m1a;.m75;.m15;.mp2;.mpm;.mpv;.mpa;.mov;.qt;.mqv;.wmv;.wma;.wm;.asf;"
                                ".ass;.wvx;.wmx;.wax;.asx"));
    }

    void fields()
    {
        const FileTypes::FileType &movies = FileTypes::AllMovieTypes();
        const FileTypes::FileType &ztvp = FileTypes::ZEKUTVPlaylist();
        const FileTypes::FileType &ktvp = FileTypes::KestrovaTVPlaylist();
        QCOMPARE(movies.displayName, QStringLiteral("All Movie Types"));
        // The movie type carries no type code, creator code or MIME type. Its conformance text
        // starts with ", " as stored, and its identifier is empty.
        QVERIFY(movies.typeCode.isEmpty() && movies.creatorCode.isEmpty() && movies.mimeType.isEmpty());
        QVERIFY(movies.imported);
        QCOMPARE(movies.conformance, QStringLiteral(", public.data"));
        QVERIFY(movies.identifier.isEmpty());

        QCOMPARE(ztvp.displayName, QStringLiteral("ZEKU TV Playlist"));
        QCOMPARE(ztvp.extensions, QStringLiteral(".ztvp"));
        QCOMPARE(ztvp.typeCode, QStringLiteral("ZTVP"));
        QCOMPARE(ktvp.displayName, QStringLiteral("KestrovaTV Playlist"));
        QCOMPARE(ktvp.extensions, QStringLiteral(".ktvp"));
        QCOMPARE(ktvp.typeCode, QStringLiteral("KTVP"));
        for (const FileTypes::FileType *t : {&ztvp, &ktvp}) {
            QVERIFY(!t->imported);
            QVERIFY(t->creatorCode.isEmpty() && t->mimeType.isEmpty());
            QCOMPARE(t->conformance, QStringLiteral("public.text, public.data"));
            QVERIFY(t->identifier.count(QLatin1Char('.')) >= 2);
        }
        QVERIFY(ztvp.identifier != ktvp.identifier);
    }

    void typeOf_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        QTest::newRow("mov") << "/videos/clip.mov" << "All Movie Types";
        // Matching ignores case and accepts a Windows path with backslashes as well as a Unix
        // path.
        QTest::newRow("MP4 capitals") << "C:\\Videos\\Clip.MP4" << "All Movie Types";
        QTest::newRow("mp4") << "welcome.mp4" << "All Movie Types";
        // Only the last suffix counts: "a.b.AVI" is typed by .AVI, which the list stores twice.
        QTest::newRow("second avi") << "a.b.AVI" << "All Movie Types";
        QTest::newRow("last entry") << "list.asx" << "All Movie Types";
        QTest::newRow("ktvp") << "/home/p/Waiting room.ktvp" << "KestrovaTV Playlist";
        QTest::newRow("KTVP") << "ROOM.KTVP" << "KestrovaTV Playlist";
        QTest::newRow("ztvp") << "old.ztvp" << "ZEKU TV Playlist";
        // An empty result means no known type.
        QTest::newRow("text") << "notes.txt" << "";
        // .mkv is absent from the movie list, so this file gets no type.
        QTest::newRow("mkv not listed") << "film.mkv" << "";
        // "/videos/mov" has no dot, so the name "mov" is not read as an extension.
        QTest::newRow("no extension") << "/videos/mov" << "";
        // The whole extension must match. ".mp" is only a prefix of ".mp4" and gets nothing, just
        // as ".movx" does not count as ".mov".
        QTest::newRow("extension as prefix") << "clip.mp" << "";
        QTest::newRow("extension longer") << "clip.movx" << "";
        QTest::newRow("empty") << "" << "";
    }

    void typeOf()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        QCOMPARE(FileTypes::typeOf(file), type);
    }

    void combine_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("joined");
        QTest::newRow("two names") << "KestrovaTV Playlist" << "ZEKU TV Playlist"
                                   << "KestrovaTV Playlist;ZEKU TV Playlist";
        // combine drops a ';' at the end of a or at the start of b, so the result always has one
        // separator: "A;" and ";B" give "A;B", not "A;;B".
        QTest::newRow("trailing ;") << "A;" << "B" << "A;B";
        QTest::newRow("leading ;") << "A" << ";B" << "A;B";
        QTest::newRow("both") << "A;" << ";B" << "A;B";
    }

    void combine()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, joined);
        QCOMPARE(FileTypes::combine(a, b), joined);
    }

    void dialogFilters()
    {
        // Each known name in the ';' list becomes one entry, "Name (*.ext …)", in the order the
        // names are given.
        const QStringList all = FileTypes::dialogFilters(FileTypes::All());
        QCOMPARE(all.size(), 3);
        // Repeats are dropped, and first-seen order is kept. After *.avi *.vfw the second .avi is
        // skipped, so *.wmv comes next. The nine repeated entries at the tail are dropped, so the
        // entry ends with *.mqv.
        QVERIFY(all.at(0).startsWith(QStringLiteral("All Movie Types (*.avi *.vfw *.wmv ")));
        QVERIFY(all.at(0).endsWith(QStringLiteral("*.mov *.qt *.mqv)")));
        // Each pattern once: the 27 distinct extensions.
        QCOMPARE(all.at(0).count(QLatin1Char('*')), 27);
        QCOMPARE(all.at(1), QStringLiteral("ZEKU TV Playlist (*.ztvp)"));
        QCOMPARE(all.at(2), QStringLiteral("KestrovaTV Playlist (*.ktvp)"));

        // Import offers the KestrovaTV playlist first, then the older kind.
        QCOMPARE(FileTypes::dialogFilters(FileTypes::combine(FileTypes::KestrovaTVPlaylist().displayName,
                                                             FileTypes::ZEKUTVPlaylist().displayName)),
                 QStringList({QStringLiteral("KestrovaTV Playlist (*.ktvp)"),
                              QStringLiteral("ZEKU TV Playlist (*.ztvp)")}));
        // A name that matches no type is skipped without error, so only the known name yields a
        // filter.
        QCOMPARE(FileTypes::dialogFilters(QStringLiteral("Nothing;KestrovaTV Playlist")),
                 QStringList(QStringLiteral("KestrovaTV Playlist (*.ktvp)")));
        // An empty filter string gives an empty list.
        QVERIFY(FileTypes::dialogFilters(QString()).isEmpty());
    }

    void initializeTwiceKeepsOneSet()
    {
        // A second Initialize must not add a second set: there are still 3 filters and 37 stored
        // extensions.
        FileTypes::Initialize();
        QCOMPARE(FileTypes::dialogFilters(FileTypes::All()).size(), 3);
        QCOMPARE(FileTypes::AllMovieTypes().extensionList().size(), 37);
    }
};

// Only strings are tested here, so no GUI application is created.
QTEST_GUILESS_MAIN(TestFileTypes)
#include "tst_filetypes.moc"
