#pragma once

#include <QString>

// Trust for the web views of a test: Chromium reads the NSS database in
// $HOME/.pki/nssdb, so a test that shows pages of the stand-in service runs
// with a HOME of its own and puts the service's throwaway CA there.
namespace WebTrust {
// Points HOME at a new temporary folder (removed at exit). Call first in
// main(), before the application object exists.
void usePrivateHome();
// Creates the NSS database in HOME (or in `home`, the HOME of a program the
// test starts) and trusts the CA in it for servers. False, with the tool's
// output in *error, when that fails.
bool trustCa(const QString &caFile, QString *error, const QString &home = QString());
// The sanitizer build: QtWebEngineCore 6.4 frees a page's parts with a
// mismatched size, which AddressSanitizer stops at, so web views are left out.
constexpr bool unavailable()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}
// Why web views are left out there, for QSKIP.
constexpr const char *unavailableReason()
{
    return "QtWebEngineCore 6.4 frees a page's parts with a mismatched size (AddressSanitizer: "
           "new-delete-type-mismatch inside the library); the plain build runs this test";
}
} // namespace WebTrust
