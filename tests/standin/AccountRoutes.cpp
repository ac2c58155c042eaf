// Default answers of the sign-in paths: the OAuth token endpoint and the
// account record.
#include "Routes.h"

namespace {

// Returns the fully decoded value of a form field; a missing field comes back as an empty string,
// so callers treat "absent" and "empty" the same way.
QString field(const QUrlQuery &form, const char *name)
{
    return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

standin::Response oauthError(int status, const char *error, const char *description)
{
    return standin::Response::json(status, {{QStringLiteral("error"), QString::fromLatin1(error)},
                                            {QStringLiteral("error_description"), QString::fromLatin1(description)}});
}

// The expires_in value is read from the shared state, not from the token pair, so password and
// refresh grants report the same lifetime.
standin::Response tokenAnswer(const standin::State::Tokens &tokens, const standin::State &state)
{
    return standin::Response::json(200, {{QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                         {QStringLiteral("expires_in"), state.tokenLifetimeSeconds},
                                         {QStringLiteral("access_token"), tokens.access},
                                         {QStringLiteral("refresh_token"), tokens.refresh}});
}

} // namespace

STANDIN_ROUTE(oauthToken, "POST", "/oauth/token")
{
    QUrlQuery form = request.form();
    // Any non-empty id and secret pass. This check runs before the grant type is read, so a
    // request without client credentials gets 401 invalid_client even when its grant type is
    // unsupported.
    if (field(form, "client_id").isEmpty() || field(form, "client_secret").isEmpty())
        return oauthError(401, "invalid_client", "Client authentication failed.");
    QString grant = field(form, "grant_type");
    if (grant == QLatin1String("password")) {
        // A wrong username or password gives 400 invalid_grant. Only a matching pair reaches the
        // tokens that state.issue() returns.
        if (!state.checkPassword(field(form, "username"), field(form, "password")))
            return oauthError(400, "invalid_grant", "The user credentials were incorrect.");
        return tokenAnswer(state.issue(), state);
    }
    if (grant == QLatin1String("refresh_token")) {
        standin::State::Tokens fresh;
        // redeem reports success and fills fresh through the pointer. A refused refresh token
        // answers 401 invalid_request, unlike the 400 for bad user credentials.
        if (!state.redeem(field(form, "refresh_token"), &fresh))
            return oauthError(401, "invalid_request", "The refresh token is invalid.");
        return tokenAnswer(fresh, state);
    }
    // Every other grant_type, including an empty or missing one, ends here.
    return oauthError(400, "unsupported_grant_type", "The authorization grant type is not supported.");
}

STANDIN_ROUTE(userZekutv, "GET", "/api/user-zekutv")
{
    if (!state.isValidAccessToken(request.bearer()))
        return standin::Response::unauthenticated();
    // An empty accountUser falls back to a fixed address, so the record always carries a non-empty
    // email.
    QString email = state.accountUser.isEmpty() ? QStringLiteral("practice@example.com") : state.accountUser;
    return standin::Response::json(200, {{QStringLiteral("id"), 1},
                                         {QStringLiteral("name"), state.accountName},
                                         {QStringLiteral("email"), email}});
}
