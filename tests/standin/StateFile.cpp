// The issued tokens of a local run, kept in a file so that a restarted
// service still knows the sign-in the program stored:
//   {"access_tokens": {"<token>": <expiry, seconds since 1970>, ...},
//    "refresh_tokens": ["<token>", ...]}
// A refresh token that was used or revoked is no longer listed; an access
// token that has expired is left out.
#include "Routes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>

namespace standin {

namespace {
// Far above what a local run issues (a pair is about 150 bytes).
constexpr qint64 kMaxStateBytes = 16 * 1024 * 1024;
} // namespace

bool State::loadTokens(QString *error)
{
    mAccess.clear();
    mRefresh.clear();
    const QFileInfo info(stateFile);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    if (info.size() > kMaxStateBytes) {
        *error = QStringLiteral("larger than %1 bytes").arg(kMaxStateBytes);
        return false;
    }
    QFile file(stateFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(kMaxStateBytes + 1), &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = parse.errorString();
        return false;
    }
    const QJsonValue access = doc.object().value(QStringLiteral("access_tokens"));
    const QJsonValue refresh = doc.object().value(QStringLiteral("refresh_tokens"));
    if (!doc.isObject() || !access.isObject() || !refresh.isArray()) {
        *error = QStringLiteral("not a state file of this service");
        return false;
    }
    QHash<QString, qint64> accessTokens;
    const QJsonObject accessObject = access.toObject();
    for (auto it = accessObject.constBegin(); it != accessObject.constEnd(); ++it) {
        if (!it.value().isDouble()) {
            *error = QStringLiteral("an access token without an expiry");
            return false;
        }
        accessTokens.insert(it.key(), qint64(it.value().toDouble()));
    }
    QSet<QString> refreshTokens;
    for (const QJsonValue &v : refresh.toArray()) {
        if (!v.isString()) {
            *error = QStringLiteral("a refresh token that is not text");
            return false;
        }
        refreshTokens.insert(v.toString());
    }
    mAccess = accessTokens;
    mRefresh = refreshTokens;
    return true;
}

void State::saveTokens() const
{
    if (stateFile.isEmpty())
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonObject access;
    for (auto it = mAccess.constBegin(); it != mAccess.constEnd(); ++it) {
        if (it.value() > now)
            access.insert(it.key(), double(it.value()));
    }
    QJsonArray refresh;
    for (const QString &token : mRefresh)
        refresh.append(token);
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("access_tokens"), access},
                                                      {QStringLiteral("refresh_tokens"), refresh}})
                                .toJson(QJsonDocument::Indented);

    QDir().mkpath(QFileInfo(stateFile).absolutePath());
    QSaveFile file(stateFile);
    // The tokens stand for a sign-in: readable by this user only.
    bool ok = file.open(QIODevice::WriteOnly) &&
              file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
              file.write(text) == text.size() && file.flush();
    // QSaveFile::commit() alone misses a failed write of what it still buffers.
    QString why = file.errorString();
    if (ok) {
        ok = file.commit();
        why = file.errorString();
    } else {
        file.cancelWriting();
    }
    if (!ok)
        std::fprintf(stderr, "kestrovatv-standin: cannot write the state file %s: %s\n", qPrintable(stateFile),
                     qPrintable(why));
}

} // namespace standin
