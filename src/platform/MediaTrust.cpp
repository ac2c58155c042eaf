#include "MediaTrust.h"

#ifdef KTV_HAVE_GIO
// GIO's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include "Http.h"
#include "SystemLog.h"

namespace {
void warn(const QString &text)
{
    SystemLog::write(SystemLog::Level::Warning,
                     QStringLiteral("The video streams keep the system's trust anchors only: %1").arg(text));
}

void useProgramAnchors()
{
    if (qEnvironmentVariableIsEmpty("KESTROVATV_EXTRA_CA_FILE"))
        return;
    const QList<QSslCertificate> anchors = Http::tlsConfiguration().caCertificates();
    // Nothing was read from the file (Http has said so): the system's store
    // as GIO reads it is all there is to trust.
    if (anchors.size() <= QSslConfiguration::systemCaCertificates().size())
        return;
    QByteArray pem;
    for (const QSslCertificate &c : anchors)
        pem += c.toPem();

    // GIO reads the file again at every handshake, for the life of the
    // process. It is made in a folder only this user can reach (mode 0700),
    // so no one can put anchors of their own in its place, kept open and
    // taken out of the folder before anything is written to it: GIO reads it
    // through this process's descriptor, and nothing is left behind however
    // the process ends, even during the write.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        warn(QStringLiteral("no private folder for the anchors (%1)").arg(folder.errorString()));
        return;
    }
    auto *file = new QFile(folder.filePath(QStringLiteral("anchors.pem")));
    if (!file->open(QIODevice::ReadWrite | QIODevice::NewOnly) ||
        !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !QFile::remove(file->fileName()) ||
        !folder.remove() || file->write(pem) != pem.size() || !file->flush()) {
        warn(QStringLiteral("the anchors could not be written (%1)").arg(file->errorString()));
        delete file;
        return;
    }
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(file->handle());
    if (QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString).size() !=
        anchors.size()) {
        warn(QStringLiteral("the anchors cannot be read back through %1").arg(path));
        delete file;
        return;
    }
    GError *error = nullptr;
    GTlsDatabase *database = g_tls_file_database_new(QFile::encodeName(path).constData(), &error);
    if (!database) {
        warn(QString::fromUtf8(error ? error->message : "no TLS database"));
        g_clear_error(&error);
        delete file;
        return;
    }
    GTlsBackend *backend = g_tls_backend_get_default();
    if (!backend || !g_tls_backend_supports_tls(backend)) {
        warn(QStringLiteral("GIO has no TLS backend"));
        g_object_unref(database);
        delete file;
        return;
    }
    g_tls_backend_set_default_database(backend, database);
    g_object_unref(database);
    // The file (its descriptor) stays open until the process ends.
}
} // namespace

void MediaTrust::apply()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    useProgramAnchors();
}

#else

void MediaTrust::apply() {}

#endif
