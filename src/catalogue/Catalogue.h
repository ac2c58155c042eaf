#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

class HttpRequest;
class QObject;
class QWidget;

// What the catalogue pickers share: the request for one of the service's
// catalogue lists, the reading of its answer, the messages they show and the
// handling of a request that got no answer.
namespace Catalogue {

// The messages of an answer that is not a good list.
QString educationListFailedText();
QString categoryListFailedText();
QString videoListFailedText();

// "https://" + the service host + path.
QUrl url(const QString &path);

// GET of that path for the signed-in account: "Accept" application/json,
// then "Authorization" "Bearer " + the access token, both read anew; 60
// seconds; certificate validation on. The request is a child of owner: it
// is aborted and delivers nothing once owner is gone.
HttpRequest *send(QObject *owner, const QString &path);

// The first "amp;" of a name becomes "&", and only the first: the entity
// "&amp;" shows as "&&".
QString shownName(const QString &name);

// One element of a catalogue answer: its shown name (the rule above applied)
// and its key: the "slug" text, or the "id" as the answer gives it (a number
// stays a number, a string stays text).
struct Item {
    QString name;
    QVariant key;
};
enum class KeyMember { Slug, Id };
// The answer of a status 200: the elements in order, or nothing when the body
// is not a JSON array of objects that each hold a text "name" and the key (a
// text "slug", or an "id" that is a number or a text).
std::optional<QList<Item>> parse(const QByteArray &body, KeyMember key);

// An answer's body as a message shows it: UTF-8 text, at most
// kMaxMessageBody characters, the rest cut off with an ellipsis.
constexpr int kMaxMessageBody = 2000;
QString messageBody(const QByteArray &body);

// A category's tag as the last element of a request path: the text as one
// percent-encoded segment (letters, digits and -._~ stay as they are).
QString pathSegment(const QString &text);

// A request of a picker got no answer: the reason in a message box over the
// picker, then the picker closes.
void requestFailed(QWidget *picker, const QString &reason);

} // namespace Catalogue
