// The RTF reader on small documents: text, formatting, escapes, skipped and
// broken groups, and input that is not RTF at all.
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "platform/RtfReader.h"

namespace {
// The format of the character at a position of the plain text.
QTextCharFormat formatAt(QTextDocument &doc, int position)
{
    // Selects the one character at position, because charFormat() reports the character just
    // before the cursor's position; the selection's end sits after that character, so its own
    // format comes back.
    QTextCursor c(&doc);
    c.setPosition(position);
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return c.charFormat();
}
} // namespace

class TestRtfReader : public QObject
{
    Q_OBJECT
private slots:
    void plainText_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("simple") << QByteArray(R"({\rtf1\ansi Hello world.})") << "Hello world.";
        QTest::newRow("paragraphs") << QByteArray("{\\rtf1 One\\par Two\\par\r\nThree}") << "One\nTwo\nThree";
        QTest::newRow("line and tab") << QByteArray(R"({\rtf1 a\line b\tab c})") << "a\nb\tc";
        // The first space after a control word only ends the word and is dropped, so of the two
        // spaces after \b0 just one reaches the text.
        QTest::newRow("delimiter space") << QByteArray(R"({\rtf1 \b bold\b0  plain})") << "bold plain";
        // Raw CR and LF bytes in the body are not text, so the two halves join into one word.
        QTest::newRow("line ends are not text") << QByteArray("{\\rtf1 sp\r\nlit}") << "split";
        QTest::newRow("escaped symbols") << QByteArray(R"({\rtf1 \{braces\} and \\ back})") << "{braces} and \\ back";
        QTest::newRow("cp1252 hex") << QByteArray(R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80 \'93q\'94})")
                                    << "caf\u00e9 \u20ac \u201cq\u201d";
        QTest::newRow("latin-1 page") << QByteArray(R"({\rtf1\ansi\ansicpg28591 \'80\'e9})") << "\u0080\u00e9";
        QTest::newRow("cyrillic page") << QByteArray(R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})")
                                       << QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442");
        QTest::newRow("japanese page") << QByteArray(R"({\rtf1\ansi\ansicpg932 \'93\'fa\'96\'7b})")
                                       << QString::fromUtf8("\u65e5\u672c");
        QTest::newRow("utf-8 page") << QByteArray(R"({\rtf1\ansi\ansicpg65001 Z\'c3\'bcrich})") << "Z\u00fcrich";
        QTest::newRow("unicode uc1") << QByteArray(R"({\rtf1 \u8364?x})") << "\u20acx";
        // A negative parameter is taken modulo 65536: 65536 - 4064 = 61472, which is 0xF020.
        QTest::newRow("unicode negative") << QByteArray(R"({\rtf1 \u-4064?})") << "\uf020";
        QTest::newRow("unicode uc2 hex fallback") << QByteArray(R"({\rtf1\uc2 \u252\'fc\'fcend})") << "\u00fcend";
        QTest::newRow("unicode uc0") << QByteArray(R"({\rtf1\uc0 \u233 x})") << "\u00e9x";
        // 65536 - 10179 = 0xD83D and 65536 - 8704 = 0xDE00, a high and a low surrogate, so
        // together they must yield one character outside the Basic Multilingual Plane.
        QTest::newRow("surrogate pair") << QByteArray(R"({\rtf1 \u-10179?\u-8704?})") << QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("uc is scoped") << QByteArray(R"({\rtf1 {\uc3 \u233 abc}\u233 d})") << "\u00e9\u00e9";
        // Each group opened by one of these table or info words adds no text, nested groups
        // included.
        QTest::newRow("skipped tables") << QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}}{\stylesheet{\s0 Normal;}}{\info{\title T}}Body})")
                                        << "Body";
        // A group starting with \* and an unknown word is dropped whole, with the groups nested in
        // it.
        QTest::newRow("ignorable destination") << QByteArray(R"({\rtf1 a{\*\unknowndest secret {nested}}b})") << "ab";
        QTest::newRow("picture") << QByteArray(R"({\rtf1 x{\pict\pngblip 89504e47}y})") << "xy";
        QTest::newRow("nested groups") << QByteArray(R"({\rtf1 a{b{c{d}e}f}g})") << "abcdefg";
        // Reaching the end with groups still open is not an error; all text read so far is kept.
        QTest::newRow("unterminated group") << QByteArray(R"({\rtf1 open {\b never closed)") << "open never closed";
        // Closing braces beyond the outermost group are ignored, and text after them is still
        // read.
        QTest::newRow("extra closing") << QByteArray(R"({\rtf1 a}}}b)") << "ab";
        QTest::newRow("named quotes") << QByteArray(R"({\rtf1 \ldblquote x\rdblquote \emdash\bullet})") << "\u201cx\u201d\u2014\u2022";
        // After \bin3 and its delimiter space, the next three bytes "}{\" are raw data, so they
        // neither close nor open a group; the following } closes the group and c is text.
        QTest::newRow("binary data") << QByteArray("{\\rtf1 a{\\bin3 }{\\}c}") << "ac";
        // A backslash as the very last byte adds nothing.
        QTest::newRow("trailing backslash") << QByteArray("{\\rtf1 a\\") << "a";
        // A \' not followed by hex digits yields no character, and the letters after it are read
        // as plain text; the final bare \' is dropped.
        QTest::newRow("broken hex") << QByteArray(R"({\rtf1 a\'zzb\')") << "azzb";
        QTest::newRow("huge parameter") << QByteArray(R"({\rtf1 \fs99999999999999 x\u99999999999 ?y})") << "xy";
        // Blank bytes before the opening brace do not stop the input being taken as RTF.
        QTest::newRow("leading blanks") << QByteArray(" \r\n{\\rtf1 ok}") << "ok";
    }

    void plainText()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(RtfReader::toPlainText(rtf), text);
    }

    void notRtf_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("Hello");
        QTest::newRow("html") << QByteArray("<html><body>x</body></html>");
        // A cut-off prefix of the RTF header is rejected like any other non-RTF input.
        QTest::newRow("almost") << QByteArray("{\\rt");
    }

    void notRtf()
    {
        QFETCH(QByteArray, data);
        QTextDocument doc;
        // The document starts non-empty, so the checks below show that a rejected read still
        // empties it.
        doc.setPlainText(QStringLiteral("old"));
        QVERIFY(!RtfReader::read(data, &doc));
        QVERIFY(doc.isEmpty());
    }

    void formatting()
    {
        QTextDocument doc;
        const QByteArray rtf =
            R"({\rtf1\ansi{\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
            R"(N{\b B\b0 n}{\i I}{\ul U\ulnone n}{\fs40 F}{\cf1 R}{\cf2 L}\b x\plain p{\cf9 z}})";
        QVERIFY(RtfReader::read(rtf, &doc));
        // Positions: N0 B1 n2 I3 U4 n5 F6 R7 L8 x9 p10 z11.
        QCOMPARE(doc.toPlainText(), QStringLiteral("NBnIUnFRLxpz"));
        QCOMPARE(formatAt(doc, 0).fontWeight(), int(QFont::Normal));
        QCOMPARE(formatAt(doc, 1).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(doc, 2).fontWeight(), int(QFont::Normal));
        QVERIFY(formatAt(doc, 3).fontItalic());
        QVERIFY(formatAt(doc, 4).fontUnderline());
        QVERIFY(!formatAt(doc, 5).fontUnderline());
        // \fs counts half-points, so 40 gives 20 pt.
        QCOMPARE(formatAt(doc, 6).fontPointSize(), 20.0);
        // The colour table's empty first entry is index 0, so \cf1 is the first listed colour
        // (red) and \cf2 the second (blue).
        QCOMPARE(formatAt(doc, 7).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(formatAt(doc, 8).foreground().color(), QColor(0, 0, 255));
        // \b set outside any group stays on until \plain resets the character format.
        QCOMPARE(formatAt(doc, 9).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(doc, 10).fontWeight(), int(QFont::Normal)); // \plain
        QCOMPARE(formatAt(doc, 11).foreground().style(), Qt::NoBrush); // no such colour: automatic
        QCOMPARE(doc.blockCount(), 1);
        // A line break stays inside its paragraph.
        QVERIFY(RtfReader::read(R"({\rtf1 a\line b\par c})", &doc));
        QCOMPARE(doc.blockCount(), 2);
        QCOMPARE(doc.firstBlock().text(), QStringLiteral("a\u2028b"));
    }

    void groupsRestoreFormatting()
    {
        QTextDocument doc;
        // a has bold, italic and underline; b keeps bold and italic once the inner group closes; c
        // has neither, once the outer group closes.
        QVERIFY(RtfReader::read(R"({\rtf1 {\b\i {\ul a}b}c})", &doc));
        QVERIFY(formatAt(doc, 0).fontUnderline() && formatAt(doc, 0).fontItalic());
        QVERIFY(!formatAt(doc, 1).fontUnderline() && formatAt(doc, 1).fontWeight() == QFont::Bold);
        QVERIFY(!formatAt(doc, 2).fontItalic() && formatAt(doc, 2).fontWeight() == QFont::Normal);
    }

    // Whatever the bytes, the reader ends and leaves a usable document.
    void randomBytesNeverCrash()
    {
        // A fixed seed makes a failing round repeat on every run.
        QRandomGenerator gen(20261215);
        const QByteArray alphabet = "{}\\'*uc0123456789-abfilnprstx ;\r\n\xe9\x80";
        for (int round = 0; round < 400; ++round) {
            QByteArray data = "{\\rtf1";
            const int n = int(gen.bounded(1, 3000));
            for (int i = 0; i < n; ++i) {
                data += round % 2 ? char(gen.bounded(256)) : alphabet.at(int(gen.bounded(int(alphabet.size()))));
            }
            QTextDocument doc;
            QVERIFY(RtfReader::read(data, &doc));
            // Checks that the plain text never has more UTF-16 units than there were input bytes.
            QVERIFY(doc.toPlainText().size() <= data.size());
        }
        // Deep nesting with nothing closed.
        QTextDocument doc;
        // 200000 groups that are never closed: read must still return true and keep the one
        // character.
        QVERIFY(RtfReader::read("{\\rtf1" + QByteArray(200000, '{') + "x", &doc));
        QCOMPARE(doc.toPlainText(), QStringLiteral("x"));
    }
};

QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
