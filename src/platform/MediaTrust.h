#pragma once

// The trust of the media backend's own HTTPS client. On Linux Qt Multimedia
// streams through GStreamer, whose HTTP source (libsoup) validates servers
// against GIO's default certificate database, never against the program's
// anchors. When KESTROVATV_EXTRA_CA_FILE names extra anchors, apply() makes
// GIO's default database the system's anchors plus those (the same list the
// program's own requests trust, Http::tlsConfiguration()): nothing of the
// system's trust is taken away and validation stays on. It acts once per
// process, before the first stream opens (a media session made afterwards
// uses the new database); later calls do nothing. Without the variable, or
// when GIO or the file fails (logged once), the backend keeps the system's
// store. On Windows (Windows Media Foundation, no GIO) it does nothing.
namespace MediaTrust {
void apply();
} // namespace MediaTrust
