#include "CheckForUpdates.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <optional>

#include "Canvas.h"
#include "MainWindow.h"
#include "account/UserAuthenticator.h"
#include "base/ProgramState.h"
#include "base/Version.h"
#include "platform/Http.h"

namespace {
// A JSON number that is a whole number (262 and 262.0 alike; 262.5 is not),
// within the range a double holds exactly.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}
} // namespace

CheckForUpdates::CheckForUpdates(MainWindow *window) : QObject(window), mWindow(window) {}

void CheckForUpdates::send()
{
    mUrl = QUrl(QStringLiteral("https://") + UserAuthenticator::zekuURL() + QStringLiteral("/api/ztvversion"));
    HttpRequest *request = HttpRequest::send(this, "GET", mUrl, {}, {}, 60000);
    connect(request, &HttpRequest::answered, this, [this](int status, const QByteArray &body) {
        Event_ContentReceived(mUrl, status, body);
        deleteLater();
    });
    // No answer, no word: the next hourly check tries again.
    connect(request, &HttpRequest::failed, this, [this] { deleteLater(); });
}

void CheckForUpdates::Event_ContentReceived(const QUrl &, qint64 status, const QByteArray &body)
{
    if (status != 200)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject answer = document.object();
    for (const char *key : {"major", "minor", "bug"}) {
        if (!wholeNumber(answer.value(QLatin1String(key))))
            return;
    }
    const std::optional<qint64> build = wholeNumber(answer.value(QLatin1String("build")));
    const QJsonValue url = answer.value(QLatin1String("url"));
    if (!build || !url.isString())
        return;
    if (!(Version::NonReleaseVersion < *build))
        return;
    // The page is opened in the browser: only a secure web address is taken.
    const QUrl page(url.toString(), QUrl::StrictMode);
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty())
        return;
    ProgramState::instance().setUpdateURL(url.toString());
    if (!mWindow)
        return;
    mWindow->UpdateIcon()->show();
    mWindow->UpdateLabel()->show();
    mWindow->UpdateButton()->show();
}
