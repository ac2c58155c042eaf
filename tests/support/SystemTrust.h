#pragma once

#include <QString>

// Trust in the stand-in's throwaway CA for the media backend, which streams
// over HTTPS through GStreamer and GIO and trusts only the system's store
// (the bundle /etc/ssl/certs/ca-certificates.crt; no setting of the program
// or variable of the environment reaches it). add() appends the CA to that
// bundle in a block marked with this process's id, remove() takes the block
// out again (also done at exit); validation stays on throughout. Blocks of
// processes that no longer run (a test that was killed) are taken out by the
// next add(). The bundle is replaced whole (a new file renamed over it) under
// a lock, so readers never see half of it. Needs root, as CI and the
// developers' machines have.
namespace SystemTrust {
// Returns false and says why in *problem when the store cannot be changed.
bool add(const QString &caFile, QString *problem = nullptr);
void remove();
// The bundle the media backend reads.
QString bundlePath();
} // namespace SystemTrust
