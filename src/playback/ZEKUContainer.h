#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "MovieContainer.h"

class HttpRequest;

// Plays one of the service's videos (education, or greetings and promotions
// under the marketing folder), streamed from the asset host with a storage
// token the service issues for this one container. The token is asked for at
// the first status check; its answer opens and starts the movie. The token is
// a secret: it goes into the asset address and nowhere else.
class ZEKUContainer : public MovieContainer
{
    Q_OBJECT
public:
    explicit ZEKUContainer(QWidget *parent = nullptr);

    bool Marketing = false;
    QString VideoID;

    // The storage-token request waits this long for its answer.
    static constexpr int kTokenTimeoutMs = 10000;

    // "2160p" when the screen's width times its scale factor is more than
    // 1920 and the container is no preview; "1080p" otherwise.
    static QString quality(int screenWidth, double scaleFactor, bool preview);
    // The quality for screen 0.
    QString quality() const;
    // "marketing" or "education".
    QString folder() const;
    // VideoID as one path segment: letters, digits, "-", "_", "." and "~" as
    // they are, every other byte of its UTF-8 form as %XX.
    static QByteArray pathSegment(const QString &videoId);
    // The asset address for this container with the storage token appended
    // as the service gave it.
    QUrl assetURL(const QByteArray &storageToken) const;
    // The storage-token address on the service.
    static QUrl tokenURL();

    // The storage-token request has been sent (at most once per container).
    bool tokenRequested() const { return mTokenRequested; }

protected:
    void startMovie() override;
    bool requestedPreviewEnds() const override { return false; }
    bool previewFollowsResize() const override { return false; }
    void Event_Closing() override;
    // Presses on the video go no further.
    void mousePressEvent(QMouseEvent *event) override;

private:
    void tokenAnswered(int status, const QByteArray &body);
    void tokenFailed(const QString &reason);

    QPointer<HttpRequest> mTokenRequest;
    bool mTokenRequested = false;
};
