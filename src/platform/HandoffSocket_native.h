#pragma once

// Platform half of HandoffSocket, plain C++: whose the channel is. A named
// pipe whose name carries the user's SID on Windows (HandoffSocket_win.cpp),
// a socket in the user's private runtime folder elsewhere
// (HandoffSocket_unix.cpp).
#include <cstdint>
#include <string>

namespace HandoffSocketNative {

// This process's user as text: the SID string ("S-1-5-21-...") on Windows,
// the uid elsewhere. Empty, with the reason in *why, when it cannot be had.
std::wstring currentUser(std::wstring *why = nullptr);

// The user that runs the other end of a connected channel, told by the
// connection's native descriptor (QLocalSocket::socketDescriptor()): on
// Windows the user of the pipe server's process, elsewhere the uid the peer
// listened with. Empty, with the reason in *why, when it cannot be told.
std::wstring peerUser(std::intptr_t descriptor, std::wstring *why = nullptr);

// Makes the endpoint's first instance before the listener listens, so that
// the listener never shares a name that someone else made first (on Windows
// a pipe instance created with FILE_FLAG_FIRST_PIPE_INSTANCE; elsewhere
// nothing is needed: the socket lives in a folder only this user can write
// to). *held gets what releaseName() frees once the listener listens. False,
// with the reason in *why, when another process has the name.
bool claimName(const std::wstring &endpoint, std::intptr_t *held, std::wstring *why = nullptr);
void releaseName(std::intptr_t held);

} // namespace HandoffSocketNative
