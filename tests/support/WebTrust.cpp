/*
 * Gives a test its own HOME and trusts a CA in the NSS database there. certutil runs twice: first
 * to create the database with an empty password, then to add the certificate.
 */
#include "WebTrust.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

void WebTrust::usePrivateHome()
{
    // Static, so the folder lives until exit and its destructor deletes it then; a second call
    // replaces and deletes the previous folder.
    static std::unique_ptr<QTemporaryDir> home;
    home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ktv-web-home-XXXXXX"));
    // trustCa() picks up this HOME through QDir::homePath() when no home is given.
    qputenv("HOME", QFile::encodeName(home->path()));
}

bool WebTrust::trustCa(const QString &caFile, QString *error, const QString &home)
{
    const QString nss = (home.isEmpty() ? QDir::homePath() : home) + QStringLiteral("/.pki/nssdb");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(nss)) {
        *error = QStringLiteral("cannot create ") + nss;
        return false;
    }
    const QString db = QStringLiteral("sql:") + nss;
    // The trust flags C,, mark the certificate as a CA for server certificates only, not for mail
    // or code signing.
    for (const QStringList &args :
         {QStringList{QStringLiteral("-d"), db, QStringLiteral("-N"), QStringLiteral("--empty-password")},
          QStringList{QStringLiteral("-d"), db, QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("C,,"),
                      QStringLiteral("-n"), QStringLiteral("standin-ca"), QStringLiteral("-i"), caFile}}) {
        QProcess certutil;
        certutil.setProcessChannelMode(QProcess::MergedChannels);
        certutil.start(QStringLiteral("certutil"), args);
        // Waits at most 20 seconds; a timeout, crash or nonzero exit stops the loop and reports
        // the tool's merged output.
        if (!certutil.waitForFinished(20000) || certutil.exitStatus() != QProcess::NormalExit ||
            certutil.exitCode() != 0) {
            *error = QStringLiteral("certutil ") + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                     QString::fromLocal8Bit(certutil.readAll());
            return false;
        }
    }
    return true;
}
