#pragma once

#include <QString>

// The folder of this user's instance lock and hand-off socket (Linux). It
// must not depend on the temp folder (TMPDIR differs between sessions) and
// must be out of other users' reach (a shared /tmp lets them create our
// names first). That is XDG_RUNTIME_DIR when it is a folder of this user's
// with mode 0700; else "<cache>/KestrovaTV/runtime" in the user's cache
// folder, made with mode 0700 and checked the same way before each use.
namespace RuntimeFolder {
// The folder; empty, with the reason in *problem, when neither can be used.
QString path(QString *problem = nullptr);
// Whether path is a folder (not a link) owned by this user with mode 0700;
// else false with the reason in *why.
bool isPrivate(const QString &path, QString *why = nullptr);
// The folder used when XDG_RUNTIME_DIR is unset or unusable.
QString fallback();
} // namespace RuntimeFolder
