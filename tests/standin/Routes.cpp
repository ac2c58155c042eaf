/*
 * Implements request parsing helpers, response builders, the token bookkeeping of State, and the
 * route table with its dispatcher. The STANDIN_ROUTE macros append to a function-local list during
 * static initialisation, and defaultAnswer picks the best route for a request from that list.
 * State keeps access tokens with expiry times, single-use refresh tokens and storage signatures
 * with expiry times. Changes to access and refresh tokens are followed by saveTokens, while
 * storage tokens stay in memory.
 */
#include "Routes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace standin {

namespace {
// A function-local static exists before first use, so registrars in other files can append to it
// whatever their order of initialisation.
QList<Route> &routeTable()
{
    static QList<Route> routes;
    return routes;
}

QString randomToken(int bytes)
{
    // Bytes come from the system generator and are hex-encoded, two characters per byte: 32 bytes
    // give 64 characters.
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator *gen = QRandomGenerator::system();
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(gen->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }
} // namespace

QByteArray Request::header(const QByteArray &name) const
{
    // A linear scan in received order; the first header with a matching name wins.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QString Request::bearer() const
{
    QByteArray value = header("Authorization");
    // The prefix check is case-sensitive, and 7 is the length of "Bearer ".
    if (!value.startsWith("Bearer "))
        return QString();
    return QString::fromUtf8(value.mid(7));
}

QUrlQuery Request::form() const
{
    // Form encoding writes a space as "+"; QUrlQuery only knows %20.
    QByteArray text = body;
    text.replace('+', "%20");
    QUrlQuery q;
    q.setQuery(QString::fromLatin1(text));
    return q;
}

QStringList Request::segments() const
{
    // The query is cut off first, so "/a/b?x=1" yields only "a" and "b".
    const QByteArray rawPath = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    QStringList list;
    const QList<QByteArray> parts = rawPath.split('/');
    // A trailing slash gives an empty last segment: "/a/" yields "a" and "".
    for (qsizetype i = 1; i < parts.size(); ++i) // the path starts with "/"
        list.append(QString::fromUtf8(QByteArray::fromPercentEncoding(parts.at(i))));
    return list;
}

Response Response::text(int status, const QByteArray &type, const QByteArray &body)
{
    Response r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), type));
    r.body = body;
    return r;
}

Response Response::json(int status, const QJsonObject &object)
{
    return jsonText(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

Response Response::jsonText(int status, const QByteArray &text)
{
    Response r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = text;
    return r;
}

Response Response::notFound() { return json(404, {{QStringLiteral("error"), QStringLiteral("not found")}}); }

Response Response::unauthenticated()
{
    return json(401, {{QStringLiteral("error"), QStringLiteral("Unauthenticated.")}});
}

State::Tokens State::issue()
{
    Tokens t{randomToken(32), randomToken(32)};
    // Only access tokens get an expiry; a refresh token stays valid until it is redeemed or
    // revoked.
    mAccess.insert(t.access, nowSeconds() + tokenLifetimeSeconds);
    mRefresh.insert(t.refresh);
    saveTokens();
    return t;
}

bool State::isValidAccessToken(const QString &token) const
{
    auto it = mAccess.constFind(token);
    // The comparison is strict, so a token expiring this very second is already invalid.
    return it != mAccess.constEnd() && it.value() > nowSeconds();
}

bool State::redeem(const QString &refreshToken, Tokens *fresh)
{
    // remove() fails for an unknown or already used token, which makes each refresh token
    // single-use.
    if (!mRefresh.remove(refreshToken))
        return false;
    *fresh = issue(); // also keeps the used token's end
    return true;
}

bool State::checkPassword(const QString &user, const QString &password) const
{
    // An empty configured user accepts any credentials.
    if (accountUser.isEmpty())
        return true;
    return user == accountUser && password == accountPassword;
}

void State::expireAccessTokens()
{
    // Entries are kept and their expiry set to 0, which isValidAccessToken rejects.
    for (auto it = mAccess.begin(); it != mAccess.end(); ++it)
        it.value() = 0;
    saveTokens();
}

void State::revokeRefreshTokens()
{
    mRefresh.clear();
    saveTokens();
}

QString State::issueStorageToken()
{
    const qint64 now = nowSeconds();
    // Expired signatures are purged on each issue, so the map holds only tokens issued within one
    // lifetime.
    for (auto it = mStorage.begin(); it != mStorage.end();) {
        if (it.value() <= now)
            it = mStorage.erase(it);
        else
            ++it;
    }
    const QString sig = randomToken(16);
    const qint64 expiry = now + tokenLifetimeSeconds;
    mStorage.insert(sig, expiry);
    // Validation looks up only sig in the map; the "se" value in the query is not checked.
    return QStringLiteral("?sv=1&se=%1&sig=%2").arg(QString::number(expiry), sig);
}

bool State::isValidStorageToken(const QUrlQuery &query) const
{
    auto it = mStorage.constFind(query.queryItemValue(QStringLiteral("sig")));
    return it != mStorage.constEnd() && it.value() > nowSeconds();
}

RouteRegistrar::RouteRegistrar(const char *method, const char *path, bool prefix, Handler handler)
{
    // Runs during static initialisation through the macros, before main.
    routeTable().append(Route{QByteArray(method), QString::fromUtf8(path), prefix, std::move(handler)});
}

const QList<Route> &defaultRoutes() { return routeTable(); }

Response defaultAnswer(const Request &request, State &state)
{
    const Route *best = nullptr;
    for (const Route &route : routeTable()) {
        // HEAD is matched against GET routes.
        const bool head = request.method == "HEAD" && route.method == "GET"; // HEAD asks what GET would get
        // A route with an empty method accepts any method.
        if (!route.method.isEmpty() && route.method != request.method && !head)
            continue;
        if (route.prefix ? request.path.startsWith(route.path) : request.path == route.path) {
            // An exact path wins over a prefix; a longer prefix over a shorter one.
            if (!best || (best->prefix && (!route.prefix || route.path.size() > best->path.size())))
                best = &route;
        }
    }
    if (!best)
        return Response::notFound();
    return best->handler(request, state);
}

} // namespace standin
