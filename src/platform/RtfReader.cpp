#include "RtfReader.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace RtfReader {

namespace {

// Code points of Windows-1252 bytes 0x80 to 0x9F (the rest equal Latin-1).
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Groups whose content is not body text.
const QSet<QByteArray> &skippedDestinations()
{
    static const QSet<QByteArray> names = {
        "fonttbl", "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "object", "listtable",
        "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping",
        "latentstyles", "datastore", "filetbl", "revtbl", "pgdsctbl", "mmathPr", "fldinst",
        "bkmkstart", "bkmkend", "annotation", "atnid", "atnauthor", "xe", "tc", "template",
        "userprops", "nonshppict", "shpinst", "operator", "author", "title", "subject", "keywords",
        "comment", "doccomm", "company", "category", "manager"};
    return names;
}

enum class Destination { Body, ColourTable, Skipped };

struct GroupState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int fontHalfPoints = 0; // 0: the document's default size
    int colour = 0;         // index into the colour table; 0: automatic
    int unicodeSkip = 1;    // \ucN
    Destination destination = Destination::Body;
};

struct RunKey {
    bool bold, italic, underline;
    int fontHalfPoints;
    QRgb colour;
    bool hasColour;
    bool operator==(const RunKey &o) const
    {
        return bold == o.bold && italic == o.italic && underline == o.underline &&
               fontHalfPoints == o.fontHalfPoints && hasColour == o.hasColour && colour == o.colour;
    }
};

class Parser
{
public:
    Parser(const QByteArray &data, QTextDocument *doc) : mData(data), mCursor(doc) {}

    void run(int start)
    {
        mPos = start;
        const int size = int(mData.size());
        while (mPos < size) {
            const auto c = static_cast<unsigned char>(mData.at(mPos++));
            switch (c) {
            case '{':
                flushBytes();
                mStack.append(mState);
                mSkip = 0;
                break;
            case '}':
                flushBytes();
                if (!mStack.isEmpty())
                    mState = mStack.takeLast();
                mSkip = 0;
                break;
            case '\\':
                controlSequence();
                break;
            case '\r':
            case '\n':
                break;
            default:
                plainByte(c);
                break;
            }
        }
        flushBytes();
        flushRun();
    }

private:
    void controlSequence()
    {
        const int size = int(mData.size());
        if (mPos >= size)
            return;
        const char c = mData.at(mPos);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            int start = mPos;
            while (mPos < size && mPos - start < 32 &&
                   ((mData.at(mPos) >= 'a' && mData.at(mPos) <= 'z') || (mData.at(mPos) >= 'A' && mData.at(mPos) <= 'Z')))
                ++mPos;
            QByteArray word = mData.mid(start, mPos - start);
            bool hasParam = false;
            bool negative = false;
            qint64 param = 0;
            if (mPos < size && mData.at(mPos) == '-' && mPos + 1 < size && mData.at(mPos + 1) >= '0' &&
                mData.at(mPos + 1) <= '9') {
                negative = true;
                ++mPos;
            }
            int digits = 0;
            while (mPos < size && mData.at(mPos) >= '0' && mData.at(mPos) <= '9') {
                if (digits < 10)
                    param = param * 10 + (mData.at(mPos) - '0');
                ++digits;
                ++mPos;
            }
            hasParam = digits > 0;
            if (negative)
                param = -param;
            if (mPos < size && mData.at(mPos) == ' ')
                ++mPos; // the delimiter belongs to the control word
            controlWord(word, hasParam, int(qBound(qint64(-2147483647), param, qint64(2147483647))));
            return;
        }
        ++mPos;
        switch (c) {
        case '\'': {
            int value = -1;
            if (mPos + 1 < size) {
                bool ok = false;
                value = mData.mid(mPos, 2).toInt(&ok, 16);
                if (ok)
                    mPos += 2;
                else
                    value = -1;
            }
            if (value < 0)
                return;
            if (mSkip > 0) {
                --mSkip;
                return;
            }
            if (mState.destination == Destination::Body)
                mBytes += char(value);
            return;
        }
        case '*':
            // An optional destination: nothing of it is body text here.
            mState.destination = Destination::Skipped;
            return;
        case '\\':
        case '{':
        case '}':
            literal(QChar(QLatin1Char(c)));
            return;
        case '~':
            literal(QChar(0x00A0));
            return;
        case '_':
            literal(QChar(0x2011));
            return;
        case '\r':
        case '\n':
            if (mState.destination == Destination::Body)
                paragraph();
            return;
        default:
            return; // \- (optional hyphen) and unknown symbols show nothing
        }
    }

    void controlWord(const QByteArray &word, bool hasParam, int param)
    {
        if (word == "bin") {
            // Binary data of that many bytes follows; it is never text.
            flushBytes();
            qint64 skip = hasParam && param > 0 ? param : 0;
            mPos = int(qMin<qint64>(mData.size(), mPos + skip));
            return;
        }
        if (mState.destination == Destination::Skipped)
            return;
        if (skippedDestinations().contains(word)) {
            flushBytes();
            mState.destination = Destination::Skipped;
            return;
        }
        if (word == "colortbl") {
            mState.destination = Destination::ColourTable;
            mColours.clear();
            mRed = mGreen = mBlue = 0;
            mColourDefined = false;
            return;
        }
        if (mState.destination == Destination::ColourTable) {
            if (word == "red")
                mRed = qBound(0, param, 255);
            else if (word == "green")
                mGreen = qBound(0, param, 255);
            else if (word == "blue")
                mBlue = qBound(0, param, 255);
            else
                return;
            mColourDefined = true;
            return;
        }

        if (mSkip > 0) {
            // A control word stands for one character of the fallback text.
            --mSkip;
            return;
        }
        const bool on = !hasParam || param != 0;
        if (word == "ansi") {
            mCodePage = 1252;
        } else if (word == "ansicpg") {
            if (hasParam) {
                mCodePage = param;
                // Other Windows code pages (Cyrillic, Greek, East Asian, ...)
                // by name; one the system does not know reads as Latin-1.
                mCodePageDecoder = QStringDecoder(("windows-" + QByteArray::number(param)).constData());
            }
        } else if (word == "par" || word == "sect" || word == "page") {
            paragraph();
        } else if (word == "line") {
            literal(QChar(QChar::LineSeparator));
        } else if (word == "tab") {
            literal(QChar(QLatin1Char('\t')));
        } else if (word == "b") {
            flushBytes();
            mState.bold = on;
        } else if (word == "i") {
            flushBytes();
            mState.italic = on;
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "uldash") {
            flushBytes();
            mState.underline = on;
        } else if (word == "ulnone") {
            flushBytes();
            mState.underline = false;
        } else if (word == "plain") {
            flushBytes();
            mState.bold = mState.italic = mState.underline = false;
            mState.fontHalfPoints = 0;
            mState.colour = 0;
        } else if (word == "fs") {
            flushBytes();
            mState.fontHalfPoints = hasParam && param > 0 && param <= 3276 ? param : 0;
        } else if (word == "cf") {
            flushBytes();
            mState.colour = hasParam && param >= 0 ? param : 0;
        } else if (word == "uc") {
            mState.unicodeSkip = hasParam && param >= 0 ? qMin(param, 16) : 1;
        } else if (word == "u") {
            if (!hasParam)
                return;
            int code = param < 0 ? param + 65536 : param;
            if (code >= 0 && code <= 0xFFFF)
                literal(QChar(char16_t(code)));
            mSkip = mState.unicodeSkip;
        } else if (word == "emdash") {
            literal(QChar(0x2014));
        } else if (word == "endash") {
            literal(QChar(0x2013));
        } else if (word == "bullet") {
            literal(QChar(0x2022));
        } else if (word == "lquote") {
            literal(QChar(0x2018));
        } else if (word == "rquote") {
            literal(QChar(0x2019));
        } else if (word == "ldblquote") {
            literal(QChar(0x201C));
        } else if (word == "rdblquote") {
            literal(QChar(0x201D));
        }
        // Every other control word changes nothing shown here.
    }

    void plainByte(unsigned char c)
    {
        if (mState.destination == Destination::ColourTable) {
            if (c == ';') {
                mColours.append(mColourDefined ? QColor(mRed, mGreen, mBlue) : QColor());
                mRed = mGreen = mBlue = 0;
                mColourDefined = false;
            }
            return;
        }
        if (mState.destination != Destination::Body)
            return;
        if (mSkip > 0) {
            --mSkip;
            return;
        }
        if (c < 0x20 && c != '\t')
            return; // control bytes are not text
        if (c < 0x80) {
            flushBytes();
            emitText(QString(QChar(QLatin1Char(char(c)))));
        } else {
            mBytes += char(c);
        }
    }

    void literal(QChar ch)
    {
        if (mState.destination != Destination::Body)
            return;
        if (mSkip > 0) {
            --mSkip;
            return;
        }
        flushBytes();
        emitText(QString(ch));
    }

    // Bytes of the document's code page, decoded together (a UTF-8 document
    // spreads one character over several escapes).
    void flushBytes()
    {
        if (mBytes.isEmpty())
            return;
        QString text;
        if (mCodePage == 65001) {
            text = QString::fromUtf8(mBytes);
        } else if (mCodePage != 1252 && mCodePageDecoder.isValid()) {
            text = mCodePageDecoder.decode(mBytes);
        } else {
            text.reserve(mBytes.size());
            for (char b : std::as_const(mBytes)) {
                const auto u = static_cast<unsigned char>(b);
                if (mCodePage == 1252 && u >= 0x80 && u <= 0x9F)
                    text += QChar(kCp1252High[u - 0x80]);
                else
                    text += QChar(char16_t(u)); // Latin-1, also the fallback for other code pages
            }
        }
        mBytes.clear();
        emitText(text);
    }

    RunKey currentKey() const
    {
        RunKey key{mState.bold, mState.italic, mState.underline, mState.fontHalfPoints, 0, false};
        if (mState.colour > 0 && mState.colour < mColours.size() && mColours.at(mState.colour).isValid()) {
            key.colour = mColours.at(mState.colour).rgb();
            key.hasColour = true;
        }
        return key;
    }

    void emitText(const QString &text)
    {
        RunKey key = currentKey();
        if (!mRun.isEmpty() && !(key == mRunKey))
            flushRun();
        mRunKey = key;
        mRun += text;
    }

    void flushRun()
    {
        if (mRun.isEmpty())
            return;
        QTextCharFormat format;
        format.setFontWeight(mRunKey.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(mRunKey.italic);
        format.setFontUnderline(mRunKey.underline);
        if (mRunKey.fontHalfPoints > 0)
            format.setFontPointSize(mRunKey.fontHalfPoints / 2.0);
        if (mRunKey.hasColour)
            format.setForeground(QColor(mRunKey.colour));
        mCursor.insertText(mRun, format);
        mRun.clear();
    }

    void paragraph()
    {
        flushBytes();
        flushRun();
        mCursor.insertBlock();
    }

    const QByteArray &mData;
    int mPos = 0;
    QTextCursor mCursor;
    GroupState mState;
    QList<GroupState> mStack;
    QList<QColor> mColours;
    int mRed = 0, mGreen = 0, mBlue = 0;
    bool mColourDefined = false;
    int mCodePage = 1252;
    QStringDecoder mCodePageDecoder;
    int mSkip = 0; // fallback characters still to drop after \u
    QByteArray mBytes;
    QString mRun;
    RunKey mRunKey{};
};

bool looksLikeRtf(const QByteArray &data)
{
    int i = 0;
    while (i < data.size() && (data.at(i) == ' ' || data.at(i) == '\t' || data.at(i) == '\r' || data.at(i) == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

} // namespace

bool read(const QByteArray &rtf, QTextDocument *document)
{
    if (!document)
        return false;
    document->clear();
    if (!looksLikeRtf(rtf))
        return false;
    Parser parser(rtf, document);
    parser.run(int(rtf.indexOf('{')));
    return true;
}

QString toPlainText(const QByteArray &rtf)
{
    QTextDocument doc;
    read(rtf, &doc);
    return doc.toPlainText();
}

} // namespace RtfReader
