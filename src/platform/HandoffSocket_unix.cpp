/*
 * Reports users as decimal uids: this process's from getuid(), and a connected local socket's peer
 * from SO_PEERCRED where the platform defines it, else from getpeereid(). Claiming the name needs
 * nothing here, so claimName() always succeeds and releaseName() does nothing.
 */
#include "HandoffSocket_native.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
// Widens each byte to one wchar_t as it stands, with no locale conversion.
std::wstring text(const char *s)
{
    std::wstring w;
    for (; *s; ++s)
        w += wchar_t(static_cast<unsigned char>(*s));
    return w;
}
} // namespace

namespace HandoffSocketNative {

std::wstring currentUser(std::wstring *) { return std::to_wstring(::getuid()); }

std::wstring peerUser(std::intptr_t descriptor, std::wstring *why)
{
    // QLocalSocket reports -1 when it has no descriptor.
    if (descriptor < 0) {
        if (why)
            *why = L"not connected";
        return std::wstring();
    }
#ifdef SO_PEERCRED
    struct ucred cred {};
    socklen_t length = sizeof cred;
    // A shorter credential record than asked for counts as failure, so no partly filled uid is
    // returned.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) {
        if (why)
            *why = text(std::strerror(errno));
        return std::wstring();
    }
    return std::to_wstring(cred.uid);
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(descriptor), &uid, &gid) != 0) {
        if (why)
            *why = text(std::strerror(errno));
        return std::wstring();
    }
    return std::to_wstring(uid);
#endif
}

bool claimName(const std::wstring &, std::intptr_t *held, std::wstring *)
{
    *held = -1;
    return true;
}

void releaseName(std::intptr_t) {}

} // namespace HandoffSocketNative
