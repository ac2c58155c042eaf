#include "GetVideoTitle.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include "ChooseYouTubeWindow.h"
#include "account/ProgressWheel.h"
#include "platform/Dialogs.h"
#include "platform/Http.h"
#include "platform/ModeTimer.h"
#include "platform/Settings.h"
#include "platform/Shared.h"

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

// The open picker, when this request is its latest one.
ChooseYouTubeWindow *pickerOf(const GetVideoTitle *request)
{
    ChooseYouTubeWindow *picker = existing<ChooseYouTubeWindow>();
    if (!picker || !picker->isVisible() || picker->MyGetVideoTitle() != request)
        return nullptr;
    return picker;
}

// A message over the picker, then the picker closes. The picker makes no
// further lookup meanwhile.
void reportAndClose(ChooseYouTubeWindow *picker, const QString &text)
{
    QPointer<ChooseYouTubeWindow> open(picker);
    picker->GetVideoTitleTimer()->setMode(ModeTimer::Off);
    Dialogs::instance().message(picker, text);
    if (open)
        open->close();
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
    delete mRequest; // aborts it; nothing is delivered
    deleteLater();
}

void GetVideoTitle::ContentReceived(const QUrl &, int status, const QByteArray &body)
{
    ChooseYouTubeWindow *picker = pickerOf(this);
    if (!picker)
        return;
    if (status != 200) {
        picker->setLabel(ChooseYouTubeWindow::kInvalidText, ChooseYouTubeWindow::invalidColour());
        picker->ProgressWheel1()->hide();
        return;
    }
    QString title;
    if (!readTitle(body, &title)) {
        reportAndClose(picker, QStringLiteral("Could not verify video with YouTube."));
        return;
    }
    picker->YouTubeTitle = title;
    picker->setLabel(title, ChooseYouTubeWindow::standardTextColour());
    picker->PushButton2()->setEnabled(true);
    picker->ProgressWheel1()->hide();
}

void GetVideoTitle::Error(const QString &reason)
{
    if (ChooseYouTubeWindow *picker = pickerOf(this))
        reportAndClose(picker, reason);
}
