#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

// A movie served over HTTP on 127.0.0.1 that takes its time to open, as a
// file on a slow network share does: every request is answered only after
// `delayMs`. Byte ranges are served, so the source is seekable. A source that
// stalls sends the movie's headers (an MP4 with its index first) and then
// nothing more, holding the connection open: the movie loads and no frame
// ever comes.
class SlowSource : public QObject
{
public:
    enum Mode { Whole, Stalls };
    SlowSource(const QString &file, int delayMs, Mode mode = Whole);
    bool listening() const { return mServer.isListening(); }
    QUrl url() const;
    int requests() const { return mRequests; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer mServer;
    QByteArray mBody;
    qint64 mCut; // bytes from here on are never sent
    int mDelayMs;
    int mRequests = 0;
};
