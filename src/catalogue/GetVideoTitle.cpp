#include "GetVideoTitle.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/Http.h"
#include "platform/Settings.h"
#include "playlist/SegmentListModel.h"

namespace {
constexpr int kTimeoutMs = 60000;

// The member "title" of an answer, when the body is a JSON object (UTF-8)
// whose "title" is text.
bool readTitle(const QByteArray &body, QString *title)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue value = document.object().value(QLatin1String("title"));
    if (!value.isString())
        return false;
    *title = value.toString();
    return true;
}
} // namespace

GetVideoTitle::GetVideoTitle(QObject *parent) : QObject(parent) {}

QUrl GetVideoTitle::oembedUrl(const QString &id)
{
    const QByteArray address = "https://" + Settings::value(Settings::VideoHost).toUtf8() + "/oembed?url=" +
                               Settings::value(Settings::VideoDomain).toUtf8() + "/watch%3Fv%3D" +
                               QUrl::toPercentEncoding(id, QByteArray(), ".~") + "&format=json";
    return QUrl::fromEncoded(address);
}

QString GetVideoTitle::oneLine(const QString &text)
{
    // As a row's title: cut at the title's bound, control characters and
    // line or paragraph separators as spaces.
    return SegmentListModel::cleanCell(SegmentListModel::TitleColumn, text);
}

void GetVideoTitle::send(const QString &id)
{
    const QUrl url = oembedUrl(id);
    mRequest = HttpRequest::send(this, "GET", url, {{"Accept", "application/json"}}, {}, kTimeoutMs);
    connect(mRequest, &HttpRequest::answered, this, [this, url](int status, const QByteArray &body) {
        ended();
        ContentReceived(url, status, body);
    });
    connect(mRequest, &HttpRequest::failed, this, [this](const QString &reason) {
        ended();
        Error(reason);
    });
}

void GetVideoTitle::ended()
{
    // The request deletes itself after it delivered; it must not go with
    // this object while it is still delivering.
    if (mRequest)
        mRequest->setParent(nullptr);
    mRequest = nullptr;
}

void GetVideoTitle::letGo()
{
    disconnect(this, nullptr, nullptr, nullptr);
    delete mRequest; // aborts it; nothing is delivered
    deleteLater();
}

void GetVideoTitle::ContentReceived(const QUrl &, int status, const QByteArray &body)
{
    if (status != 200) {
        emit videoUnknown();
        return;
    }
    QString title;
    if (!readTitle(body, &title)) {
        emit answerNotJson();
        return;
    }
    emit titleReceived(oneLine(title));
}

void GetVideoTitle::Error(const QString &reason) { emit failed(reason); }
