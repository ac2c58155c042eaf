#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "Routes.h"

// The media files the stand-in serves: small clips of one colour with a
// tone, made with ffmpeg at their first request and kept in <workdir>/media.
namespace standin {

using Rgb = quint32; // 0xrrggbb

// What a clip's name asks for. The name's words (split at "-") choose: a
// colour name ("red", "green", ...) or six hex digits ("ff8800") the colour,
// "<N>s" (1 to 120) the length in seconds; "never" and "end<N>" are read by
// the player page. A name without a colour word gets a colour of its own,
// made from its MD5.
struct ClipLook {
    Rgb colour = 0;
    int seconds = 2;
};
ClipLook clipLook(const QString &name);
// "#rrggbb".
QByteArray colourText(Rgb colour);

// A clip as a file: H.264 and AAC in MP4, or VP8 and Vorbis in WebM.
struct Clip {
    enum Kind { Mp4, WebM };
    Kind kind = Mp4;
    Rgb colour = 0;
    int seconds = 2;
    int width = 320;
    int height = 180;

    QString fileName() const; // unique for these values
    QStringList ffmpegArguments(const QString &output) const;
    QByteArray mimeType() const;
};

// Makes clips with ffmpeg, one process per clip, and hands each the same
// file afterwards. Lives as long as the application.
class ClipMaker : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QString &path, const QString &error)>;
    static ClipMaker *instance();
    // Calls done with the clip's file once it exists (at once when it
    // does), or with the reason it could not be made.
    void make(const QString &workDir, const Clip &clip, const Done &done);

private:
    explicit ClipMaker(QObject *parent) : QObject(parent) {}
    QHash<QString, QList<Done>> mWaiting; // file -> callers waiting for it
};

// The answer with a clip's file, or the reason it is missing (500); a
// single byte range (Range: bytes=a-b) is answered with 206.
Response clipAnswer(const Request &request, const QString &workDir, const Clip &clip);

// The answer with these bytes, honouring a single byte range.
Response rangedAnswer(const Request &request, const QByteArray &data, const QByteArray &type);

} // namespace standin
