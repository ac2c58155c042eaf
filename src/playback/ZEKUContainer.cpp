#include "ZEKUContainer.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "base/ModernPreferences.h"
#include "platform/Http.h"
#include "platform/MoviePlayer.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"

namespace {
// The error number logged for a token request that got no answer.
constexpr int kTokenRequestFailed = 1;

QString accessToken()
{
    ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
    return prefs ? prefs->Get(QStringLiteral("access_token")).toString() : QString();
}
} // namespace

ZEKUContainer::ZEKUContainer(QWidget *parent) : MovieContainer(parent) {}

QString ZEKUContainer::quality(int screenWidth, double scaleFactor, bool preview)
{
    const bool large = double(screenWidth) * scaleFactor > 1920.0;
    return large && !preview ? QStringLiteral("2160p") : QStringLiteral("1080p");
}

QString ZEKUContainer::quality() const
{
    QScreen *screen0 = QGuiApplication::primaryScreen();
    if (!screen0)
        return quality(0, 1.0, IsPreview);
    return quality(screen0->geometry().width(), screen0->devicePixelRatio(), IsPreview);
}

QString ZEKUContainer::folder() const { return Marketing ? QStringLiteral("marketing") : QStringLiteral("education"); }

QByteArray ZEKUContainer::pathSegment(const QString &videoId)
{
    // The unreserved characters stay (also "~", which an address may carry
    // either way); everything else is encoded.
    return QUrl::toPercentEncoding(videoId);
}

QUrl ZEKUContainer::assetURL(const QByteArray &storageToken) const
{
    const QByteArray address = "https://" + Settings::assetHost().toUtf8() + "/zekutv/" + folder().toUtf8() + '/' +
                               quality().toUtf8() + '/' + pathSegment(VideoID) + ".mp4" + storageToken;
    return QUrl::fromEncoded(address);
}

QUrl ZEKUContainer::tokenURL()
{
    return QUrl(QStringLiteral("https://") + Settings::serviceHost() + QStringLiteral("/api/sas-token"));
}

void ZEKUContainer::startMovie()
{
    // MovieStatus is 1 already. The answer goes on with the start; until it
    // comes the status checks see 1 and the 10-second rule runs on, so the
    // time the request takes counts toward the ten seconds.
    if (mTokenRequested)
        return;
    mTokenRequested = true;
    const HttpRequest::Headers headers{{"Accept", "application/json"},
                                       {"Authorization", "Bearer " + accessToken().toUtf8()}};
    mTokenRequest = HttpRequest::send(this, "GET", tokenURL(), headers, QByteArray(), kTokenTimeoutMs);
    connect(mTokenRequest, &HttpRequest::answered, this, &ZEKUContainer::tokenAnswered);
    connect(mTokenRequest, &HttpRequest::failed, this, &ZEKUContainer::tokenFailed);
}

void ZEKUContainer::tokenAnswered(int status, const QByteArray &body)
{
    mTokenRequest = nullptr;
    if (isClosed())
        return;
    if (status == 200) {
        MoviePlayer1()->setMovie(assetURL(body));
        playMovie();
        return;
    }
    // Refused: no second request. Once ten seconds have passed the segment
    // ends now; before that the container waits at status 1.
    if (tenSecondRuleAllows())
        endSegment(false);
}

void ZEKUContainer::tokenFailed(const QString &reason)
{
    mTokenRequest = nullptr;
    if (isClosed())
        return;
    QString message = reason.trimmed();
    while (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    SystemLog::writeError(message.isEmpty() ? QStringLiteral("The storage token request failed") : message,
                          kTokenRequestFailed);
}

void ZEKUContainer::Event_Closing()
{
    // A request still on its way is dropped with its answer.
    delete mTokenRequest.data();
    MovieContainer::Event_Closing();
}

void ZEKUContainer::mousePressEvent(QMouseEvent *event) { event->accept(); }
