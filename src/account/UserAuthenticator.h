#pragma once

#include <QString>

// Sign-in requests to the service: password grant, token refresh, account check.
namespace UserAuthenticator {
// The service host every request goes to ("https://" + host + path).
QString zekuURL();
void setZekuURL(const QString &host);
} // namespace UserAuthenticator
