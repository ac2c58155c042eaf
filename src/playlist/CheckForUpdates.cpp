/*
 * Asks the service once for its newest version and reports it only when that build is above the
 * program's own. send builds the address, starts a GET owned by this object, and deletes the
 * object after the answer or the failure. Event_ContentReceived parses the JSON body and requires
 * whole numbers for major, minor, bug and build and an https url before it raises
 * newUpdateAvailable.
 */
#include "CheckForUpdates.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <cmath>
#include <optional>

#include "account/UserAuthenticator.h"
#include "base/Version.h"
#include "platform/Http.h"

namespace {
// A JSON number that is a whole number (262 and 262.0 alike; 262.5 is not),
// within the range a double holds exactly.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    // Only JSON numbers are taken; a string such as "262" gives no value.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 9007199254740992 is 2^53, above which doubles skip whole numbers, so 1e16 is refused and
    // 9007199254740992 itself passes. NaN and the infinities are refused first.
    if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}
} // namespace

CheckForUpdates::CheckForUpdates(QObject *parent) : QObject(parent) {}

void CheckForUpdates::send()
{
    mUrl = QUrl(QStringLiteral("https://") + UserAuthenticator::zekuURL() + QStringLiteral("/api/ztvversion"));
    // A 60000 ms time-out; the request is a child of this check, so it is deleted along with the
    // check.
    HttpRequest *request = HttpRequest::send(this, "GET", mUrl, {}, {}, 60000);
    // mUrl is handed to the answer handler, and the check removes itself once the answer has been
    // handled.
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
    QStringList version;
    // If any of the three is missing or not whole, nothing is reported. {major 2, minor 1, bug 0}
    // gives the parts "2", "1" and "0".
    for (const char *key : {"major", "minor", "bug"}) {
        const std::optional<qint64> number = wholeNumber(answer.value(QLatin1String(key)));
        if (!number)
            return;
        version << QString::number(*number);
    }
    const std::optional<qint64> build = wholeNumber(answer.value(QLatin1String("build")));
    const QJsonValue url = answer.value(QLatin1String("url"));
    if (!build || !url.isString())
        return;
    // An equal build is no update: build 262 against a program at 262 reports nothing.
    if (!(Version::NonReleaseVersion < *build))
        return;
    // The page is opened in the browser: only a secure web address is taken.
    const QUrl page(url.toString(), QUrl::StrictMode);
    // The strict parse refuses a malformed address instead of repairing it; http, file and
    // relative addresses fail the scheme and host tests.
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty())
        return;
    emit newUpdateAvailable(version.join(QLatin1Char('.')) + QStringLiteral(" build ") + QString::number(*build),
                            url.toString());
}
