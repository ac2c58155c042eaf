// The link pattern of the YouTube picker: which part of a pasted text is
// taken as the video id, with the short-link host of the settings.
#include <QtTest>

#include "catalogue/YouTubeLink.h"
#include "platform/Settings.h"

class TestYouTubeLink : public QObject
{
    Q_OBJECT

private slots:
    // The pattern is built from this settings host. Tests that change it set it back.
    void initTestCase() { Settings::setForTests(Settings::VideoShortHost, QStringLiteral("youtu.be")); }

    void patternTextAndOptions()
    {
        // The pattern has seven capturing groups, and the id is the seventh, ([^#\&\?]*). The
        // leading greedy ".*" makes the last marker in the text win, and the host's dot is left
        // unescaped.
        QCOMPARE(YouTubeLink::pattern(QStringLiteral("youtu.be")),
                 QStringLiteral(R"(^.*((youtu.be\/)|(v\/)|(\/u\/\w\/)|(embed\/)|(watch\?))\??v?=?([^#\&\?]*).*)"));
        const QRegularExpression link = YouTubeLink::expression();
        QVERIFY(link.isValid());
        // No options, so matching is case-sensitive and "." does not match line breaks.
        QCOMPARE(link.patternOptions(), QRegularExpression::NoPatternOption);
        QCOMPARE(link.pattern(), YouTubeLink::pattern(QStringLiteral("youtu.be")));
    }

    void videoId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("id");
        const QString watch = QStringLiteral("https://www.youtube.com/watch?");
        QTest::newRow("watch") << watch + "v=dQw4w9WgXcQ" << true << "dQw4w9WgXcQ";
        QTest::newRow("watch, time after &") << watch + "v=dQw4w9WgXcQ&t=10s" << true << "dQw4w9WgXcQ";
        QTest::newRow("watch, fragment") << watch + "v=dQw4w9WgXcQ#t=30" << true << "dQw4w9WgXcQ";
        QTest::newRow("watch, v not first") << watch + "feature=share&v=dQw4w9WgXcQ" << true << "feature=share";
        QTest::newRow("short link") << "https://youtu.be/dQw4w9WgXcQ?t=5" << true << "dQw4w9WgXcQ";
        QTest::newRow("short link without scheme") << "youtu.be/Xy_12-ab3Cd" << true << "Xy_12-ab3Cd";
        // The host's dot is not escaped: it stands for any character.
        QTest::newRow("short host, any character for its dot") << "https://youtuXbe/abc" << true << "abc";
        QTest::newRow("embed") << "https://www.youtube.com/embed/dQw4w9WgXcQ?rel=0" << true << "dQw4w9WgXcQ";
        QTest::newRow("v/") << "https://www.youtube.com/v/dQw4w9WgXcQ?version=3" << true << "dQw4w9WgXcQ";
        QTest::newRow("user page /u/1/") << "https://www.youtube.com/user/Name#p/u/1/dQw4w9WgXcQ" << true
                                         << "dQw4w9WgXcQ";
        QTest::newRow("embed, slash inside the id") << "https://www.youtube.com/embed/dQw4w9WgXcQ/extra" << true
                                                    << "dQw4w9WgXcQ/extra";
        // In "v=ABv/CD" the greedy prefix backtracks to the last marker, "v/", so the id is "CD".
        QTest::newRow("v/ inside the id: the last marker") << watch + "v=ABv/CD" << true << "CD";
        QTest::newRow("ends after the marker") << watch << true << "";
        QTest::newRow("of several markers the last counts")
            << watch + "v=first&next=https://youtu.be/second" << true << "second";
        // Only "#", "&" and "?" end an id, so a space and "=" stay inside it.
        QTest::newRow("equals sign and space in the id") << "https://youtu.be/a b=c" << true << "a b=c";
        // "shorts/" is not among the markers, so the text does not match at all.
        QTest::newRow("shorts") << "https://www.youtube.com/shorts/dQw4w9WgXcQ" << false << "";
        QTest::newRow("id alone") << "dQw4w9WgXcQ" << false << "";
        QTest::newRow("empty text") << "" << false << "";
    }

    void videoId()
    {
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QFETCH(QString, id);
        const QRegularExpressionMatch match = YouTubeLink::expression().match(text);
        QCOMPARE(match.hasMatch(), matches);
        // The id group is compared only when the text matched.
        if (matches)
            QCOMPARE(match.captured(YouTubeLink::kIdGroup), id);
    }

    // The short-link host is taken from the settings at every use.
    void shortHostFromTheSettings()
    {
        Settings::setForTests(Settings::VideoShortHost, QStringLiteral("y2.example"));
        // Group 7 is the id group of the pattern, here taken after the host from the settings.
        QCOMPARE(YouTubeLink::expression().match(QStringLiteral("https://y2.example/abc")).captured(7), "abc");
        // The default host no longer matches, which shows the expression is rebuilt from the
        // settings at each call.
        QVERIFY(!YouTubeLink::expression().match(QStringLiteral("https://youtu.be/abc")).hasMatch());
        Settings::setForTests(Settings::VideoShortHost, QStringLiteral("youtu.be"));
    }
};

QTEST_GUILESS_MAIN(TestYouTubeLink)
#include "tst_youtubelink.moc"
