#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>

// What the stand-in service knows of one request and how it answers it, and
// the table of default answers. A default path is added with one function:
//
//   STANDIN_ROUTE(listEdu, "GET", "/api/list-edu")
//   {
//       if (!state.isValidAccessToken(request.bearer()))
//           return Response::unauthenticated();
//       return Response::json(200, QJsonArray{...});
//   }
//
// STANDIN_PREFIX_ROUTE does the same for every path that starts with a prefix.
namespace standin {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct Request {
    QByteArray method;
    QByteArray target;     // path with query, as sent
    QString path;          // decoded path without query
    QUrlQuery query;
    HeaderList headers;    // in the order received
    QByteArray body;

    // The first header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray &name) const;
    // The token of "Authorization: Bearer <token>", empty when there is none.
    QString bearer() const;
    // The body read as an application/x-www-form-urlencoded form.
    QUrlQuery form() const;
    // The segments of the path as sent, each decoded by itself, so that an
    // encoded "/" stays inside its segment ("/a/b%2Fc" gives "a", "b/c").
    QStringList segments() const;
};

struct Response {
    int status = 200;
    HeaderList headers;    // sent after the status line; Content-Length is added
    QByteArray body;
    int delayMs = 0;       // the answer leaves this long after the request arrived
    bool closeWithoutAnswer = false;
    bool omitLength = false; // the headers already carry Content-Length (HEAD)
    // Only the first bytes of the body are sent, after headers that give the
    // whole length; then nothing more while the connection stays open
    // (stallAfter) or the connection is closed (closeAfter). -1: not so.
    qsizetype stallAfter = -1;
    qsizetype closeAfter = -1;

    // An answer that is made later (a file that is still being generated):
    // `later` is called once with the function that takes the answer, which
    // then leaves as this one would (its delay and cut-off are this one's).
    using Deliver = std::function<void(const Response &answer)>;
    std::function<void(const Deliver &deliver)> later;

    static Response json(int status, const QJsonObject &object);
    static Response jsonText(int status, const QByteArray &text);
    static Response text(int status, const QByteArray &type, const QByteArray &body);
    static Response notFound();
    static Response unauthenticated();
};

// The service's memory: the account, the tokens it issued, and the folder it
// works in (certificates, generated files).
class State
{
public:
    QString workDir;
    // Where the issued tokens outlive a restart (a local run); empty: they
    // live in memory only (tests, which start fresh).
    QString stateFile;

    // When username is empty any user name and password are accepted.
    QString accountUser;
    QString accountPassword;
    QString accountName = QStringLiteral("Demo Dental Practice");
    int tokenLifetimeSeconds = 3600;

    struct Tokens {
        QString access;
        QString refresh;
    };
    // Issues a new pair of tokens.
    Tokens issue();
    bool isValidAccessToken(const QString &token) const;
    // Takes a refresh token (it can be used once) and issues a new pair;
    // false when the token is unknown, used or revoked.
    bool redeem(const QString &refreshToken, Tokens *fresh);
    bool checkPassword(const QString &user, const QString &password) const;
    // Every access token issued so far stops working.
    void expireAccessTokens();
    // Every refresh token issued so far stops working.
    void revokeRefreshTokens();

    // Storage tokens for the asset paths, "?sv=1&se=<expiry>&sig=<hex>",
    // as long-lived as the access tokens; they live in memory only.
    QString issueStorageToken();
    bool isValidStorageToken(const QUrlQuery &query) const;

    // Takes the tokens kept in stateFile. A missing file is a first start;
    // false with the reason when the file is there but cannot be read (the
    // service then has no tokens, and the next change writes a fresh file).
    bool loadTokens(QString *error);

private:
    // Writes the tokens to stateFile (when set) in one step: the old file
    // stays whole until the new one is complete. A failure is reported on
    // standard error; the service goes on from memory.
    void saveTokens() const;

    QHash<QString, qint64> mAccess; // token -> expiry (seconds since 1970)
    QSet<QString> mRefresh;         // refresh tokens not used or revoked yet
    QHash<QString, qint64> mStorage; // storage token signature -> expiry
};

using Handler = std::function<Response(const Request &request, State &state)>;

struct Route {
    QByteArray method; // empty: any
    QString path;
    bool prefix = false;
    Handler handler;
};

// Registers a default answer; used through the macros below.
struct RouteRegistrar {
    RouteRegistrar(const char *method, const char *path, bool prefix, Handler handler);
};

const QList<Route> &defaultRoutes();
// The default answer for a request: the route that fits, else 404.
Response defaultAnswer(const Request &request, State &state);

} // namespace standin

#define STANDIN_ROUTE_IMPL(name, method, path, prefix)                                             \
    static standin::Response name(const standin::Request &request, standin::State &state);       \
    static const standin::RouteRegistrar name##Registrar(method, path, prefix, &name);            \
    static standin::Response name([[maybe_unused]] const standin::Request &request,               \
                                  [[maybe_unused]] standin::State &state)

#define STANDIN_ROUTE(name, method, path) STANDIN_ROUTE_IMPL(name, method, path, false)
#define STANDIN_PREFIX_ROUTE(name, method, prefix) STANDIN_ROUTE_IMPL(name, method, prefix, true)
