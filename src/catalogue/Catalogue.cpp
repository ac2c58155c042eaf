/*
 * Holds the helpers every catalogue picker uses. send builds an authorised GET against the service
 * host from a path, and parse turns a status 200 body into named items keyed by slug or id.
 * shownName, messageBody and pathSegment shape text for menus, message boxes and request paths.
 * requestFailed ends a picker whose request got no answer.
 */
#include "Catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include "account/UserAuthenticator.h"
#include "base/ModernPreferences.h"
#include "playlist/SegmentListModel.h"
#include "platform/Dialogs.h"
#include "platform/Http.h"

namespace Catalogue {

QString educationListFailedText()
{
    return QStringLiteral("Could not get list of patient education videos from Kestrova server. Please check your "
                          "Internet connection and try again.");
}

QString categoryListFailedText()
{
    return QStringLiteral("Could not get list of marketing categories from Kestrova server. Please check your "
                          "Internet connection and try again.");
}

QString videoListFailedText()
{
    return QStringLiteral("Could not get list of videos for this category from Kestrova server. Please check your "
                          "Internet connection and try again.");
}

QUrl url(const QString &path)
{
    // The path arrives encoded: a category's segment keeps its escapes.
    return QUrl::fromEncoded((QStringLiteral("https://") + UserAuthenticator::zekuURL() + path).toUtf8(),
                             QUrl::StrictMode);
}

HttpRequest *send(QObject *owner, const QString &path)
{
    const ModernPreferences::Prefs *prefs = ModernPreferences::Preferences();
    // Without preferences the token is empty, so the header goes out as "Bearer " with nothing
    // after it.
    const QString token = prefs ? prefs->Get(ModernPreferences::Key::AccessToken).toString() : QString();
    const HttpRequest::Headers headers = {{"Accept", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
    // The timeout is in milliseconds: 60000 is the 60 seconds the header names.
    return HttpRequest::send(owner, "GET", url(path), headers, QByteArray(), 60000);
}

QString shownName(const QString &name)
{
    QString shown = name;
    // Any "amp;" matches, not only one after "&": "Champ;ion" becomes "Ch&ion", and "Q&amp;A"
    // becomes "Q&&A".
    const qsizetype at = shown.indexOf(QLatin1String("amp;"));
    if (at >= 0)
        shown.replace(at, 4, QLatin1String("&"));
    return shown;
}

std::optional<QList<Item>> parse(const QByteArray &body, KeyMember key)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A syntax error or a top-level object rejects the whole answer.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QString keyName = key == KeyMember::Slug ? QStringLiteral("slug") : QStringLiteral("id");
    QList<Item> items;
    for (const QJsonValue &element : doc.array()) {
        // A single bad element rejects the whole list rather than being skipped, so a picker never
        // shows a partial catalogue.
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue value = object.value(keyName);
        // toVariant below keeps a numeric id as a double and a text id as a string.
        const bool keyOk = key == KeyMember::Slug ? value.isString() : (value.isString() || value.isDouble());
        if (!name.isString() || !keyOk)
            return std::nullopt;
        // A name is taken as a row would take it: bounded, on one line, so a
        // hostile answer cannot make the menu shape megabytes of text.
        items.append({shownName(SegmentListModel::cleanCell(SegmentListModel::TitleColumn, name.toString())), value.toVariant()});
    }
    return items;
}

QString messageBody(const QByteArray &body)
{
    QString text = QString::fromUtf8(body);
    // Sizes count UTF-16 units. For 2500 units the result is the first 2000 plus "…" (2001 units).
    // If unit 1999 is a high surrogate, it is the first 1999 plus "…".
    if (text.size() > kMaxMessageBody) {
        qsizetype cut = kMaxMessageBody;
        // Never between the two halves of a character outside the BMP.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text = text.left(cut) + QChar(0x2026);
    }
    return text;
}

// "/" is escaped too, so the tag "a/b" becomes "a%2Fb" and stays one segment; url() keeps that
// escape as it is.
QString pathSegment(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

void requestFailed(QWidget *picker, const QString &reason)
{
    // The message may return after the picker is gone; the QPointer is then null and close is
    // skipped.
    QPointer<QWidget> guard(picker);
    Dialogs::instance().message(picker, reason);
    if (guard)
        guard->close();
}

} // namespace Catalogue
