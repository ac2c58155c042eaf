// kestrovatv-standin: plays the vendor's web service for tests and local runs.
//   kestrovatv-standin --dir <workdir> [--port N] [--state-file PATH] [--exit-on-stdin-eof]
// Makes a throwaway CA and a server certificate in <workdir> (ca.pem,
// server.pem, server.key) unless they exist, serves HTTPS on 127.0.0.1 and
// writes the port into <workdir>/port once it listens. With --state-file the
// tokens it issues outlive a restart (a local run's stored sign-in).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <cstdio>
#include <unistd.h>

#include "Server.h"

namespace {

// Runs openssl in workDir so the relative file names in args land there. Output and errors are
// merged so a failure message carries openssl's own text. It waits up to 10 s for the start and 60
// s for the finish, and any nonzero exit counts as failure.
bool runOpenssl(const QStringList &args, const QString &workDir, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start openssl: %1").arg(p.errorString());
        return false;
    }
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// A CA and a certificate for localhost and 127.0.0.1 signed by it. Written
// under temporary names and renamed, so a half-made set is never taken for a
// whole one.
bool makeCertificates(const QString &workDir, QString *error)
{
    QDir dir(workDir);
    // The set is reused only when ca.pem and server.key exist and server.pem reads and expires
    // more than a day from now; anything else makes a new set.
    if (dir.exists(QStringLiteral("ca.pem")) && dir.exists(QStringLiteral("server.key"))) {
        // Kept from an earlier start while it stays valid for another day.
        const QList<QSslCertificate> old = QSslCertificate::fromPath(dir.filePath(QStringLiteral("server.pem")));
        if (!old.isEmpty() && old.first().expiryDate() > QDateTime::currentDateTimeUtc().addDays(1))
            return true;
    }

    // Extensions for the server certificate: not a CA, for server authentication only, and valid
    // for the name localhost and the address 127.0.0.1.
    const QString ext = QStringLiteral("ext.cnf.tmp");
    {
        QFile f(dir.filePath(ext));
        if (!f.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write %1").arg(f.fileName());
            return false;
        }
        f.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    }
    // Each step makes a new P-256 key left unencrypted (-nodes), so the server loads it without a
    // passphrase.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Three steps run in order: a self-signed CA valid for 30 days, then a key and signing request
    // for localhost, then that request signed by the CA with the extensions file.
    QStringList ca{QStringLiteral("req"), QStringLiteral("-x509")};
    ca << ec << QStringLiteral("-keyout") << QStringLiteral("ca.key.tmp") << QStringLiteral("-out")
       << QStringLiteral("ca.pem.tmp") << QStringLiteral("-days") << QStringLiteral("30") << QStringLiteral("-subj")
       << QStringLiteral("/CN=KestrovaTV stand-in test CA") << QStringLiteral("-addext")
       << QStringLiteral("basicConstraints=critical,CA:TRUE") << QStringLiteral("-addext")
       << QStringLiteral("keyUsage=critical,keyCertSign,cRLSign");
    QStringList csr{QStringLiteral("req")};
    csr << ec << QStringLiteral("-keyout") << QStringLiteral("server.key.tmp") << QStringLiteral("-out")
        << QStringLiteral("server.csr.tmp") << QStringLiteral("-subj") << QStringLiteral("/CN=localhost");
    // The serial comes from the current time in milliseconds, so certificates made on later runs
    // get different serials.
    QStringList sign{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                     QStringLiteral("server.csr.tmp"), QStringLiteral("-CA"), QStringLiteral("ca.pem.tmp"),
                     QStringLiteral("-CAkey"), QStringLiteral("ca.key.tmp"), QStringLiteral("-set_serial"),
                     QString::number(QDateTime::currentMSecsSinceEpoch()), QStringLiteral("-days"),
                     QStringLiteral("30"), QStringLiteral("-extfile"), ext, QStringLiteral("-out"),
                     QStringLiteral("server.pem.tmp")};
    if (!runOpenssl(ca, workDir, error) || !runOpenssl(csr, workDir, error) || !runOpenssl(sign, workDir, error))
        return false;
    // The old file is removed first because QDir::rename does not replace an existing file. ca.pem
    // is replaced last of the four.
    for (const char *name : {"ca.key", "server.key", "server.pem", "ca.pem"}) {
        QString final = QString::fromLatin1(name);
        dir.remove(final);
        if (!dir.rename(final + QStringLiteral(".tmp"), final)) {
            *error = QStringLiteral("cannot rename %1").arg(final);
            return false;
        }
    }
    // Temporary files without a final name are removed once the set is in place.
    dir.remove(ext);
    dir.remove(QStringLiteral("server.csr.tmp"));
    return true;
}

bool tlsFrom(const QString &workDir, QSslConfiguration *tls, QString *error)
{
    QDir dir(workDir);
    QFile keyFile(dir.filePath(QStringLiteral("server.key")));
    if (!keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(keyFile.fileName());
        return false;
    }
    QByteArray keyPem = keyFile.readAll();
    // The key made here is EC, and RSA is tried next, so a key file of either kind loads.
    QSslKey key(keyPem, QSsl::Ec);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa);
    QList<QSslCertificate> chain = QSslCertificate::fromPath(dir.filePath(QStringLiteral("server.pem")));
    QList<QSslCertificate> ca = QSslCertificate::fromPath(dir.filePath(QStringLiteral("ca.pem")));
    if (key.isNull() || chain.isEmpty() || ca.isEmpty()) {
        *error = QStringLiteral("the certificates in %1 cannot be read").arg(workDir);
        return false;
    }
    *tls = QSslConfiguration::defaultConfiguration();
    // The CA follows the server certificate in the chain sent to clients.
    tls->setLocalCertificateChain(chain + ca);
    tls->setPrivateKey(key);
    tls->setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
    // Offers only http/1.1 through ALPN, since Server speaks no other protocol.
    tls->setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
    return true;
}

int fatal(const QString &text)
{
    std::fprintf(stderr, "kestrovatv-standin: %s\n", qPrintable(text));
    // Every startup failure exits with code 2.
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrovatv-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the KestrovaTV web service (tests, local runs)."));
    parser.addHelpOption();
    QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Working folder."), QStringLiteral("workdir"));
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption stateOption(QStringLiteral("state-file"),
                                   QStringLiteral("Keep the issued tokens in this file across starts."),
                                   QStringLiteral("PATH"));
    QCommandLineOption eofOption(QStringLiteral("exit-on-stdin-eof"),
                                 QStringLiteral("End when standard input closes (the starter has gone)."));
    parser.addOption(dirOption);
    parser.addOption(portOption);
    parser.addOption(stateOption);
    parser.addOption(eofOption);
    parser.process(app);

    QString workDir = parser.value(dirOption);
    if (workDir.isEmpty())
        return fatal(QStringLiteral("--dir is required"));
    bool portOk = false;
    uint port = parser.value(portOption).toUInt(&portOk);
    // Port 0 is accepted and means any free port. After this check, the cast to quint16 keeps the
    // value intact.
    if (!portOk || port > 65535)
        return fatal(QStringLiteral("--port must be 0 to 65535"));
    if (!QDir().mkpath(workDir))
        return fatal(QStringLiteral("cannot create %1").arg(workDir));
    workDir = QDir(workDir).absolutePath();
    // Any port file of an earlier run is removed before anything else, so a waiting starter never
    // reads a stale port. The file is written again only after listen succeeds.
    QFile::remove(QDir(workDir).filePath(QStringLiteral("port")));

    QString error;
    QSslConfiguration tls;
    if (!makeCertificates(workDir, &error) || !tlsFrom(workDir, &tls, &error))
        return fatal(error);

    standin::State state;
    state.workDir = workDir;
    if (parser.isSet(stateOption)) {
        const QString stateFile = parser.value(stateOption);
        if (stateFile.isEmpty())
            return fatal(QStringLiteral("--state-file needs a path"));
        // Made absolute so the path does not depend on the working directory.
        state.stateFile = QFileInfo(stateFile).absoluteFilePath();
        if (!state.loadTokens(&error))
            std::fprintf(stderr,
                         "kestrovatv-standin: the state file %s cannot be read (%s); starting with no issued "
                         "tokens, so a stored sign-in asks again\n",
                         qPrintable(QDir::toNativeSeparators(state.stateFile)), qPrintable(error));
    }
    standin::Server server(&state);
    if (!server.listen(tls, quint16(port), &error))
        return fatal(QStringLiteral("cannot listen: %1").arg(error));

    if (parser.isSet(eofOption)) {
        // read returns 0 at end of file and below 0 on error; either ends the event loop, with the
        // notifier disabled so it does not fire again. Any other bytes on standard input are read
        // and discarded.
        auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
            char buf[256];
            if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
                notifier->setEnabled(false);
                QCoreApplication::quit();
            }
        });
    }

    // QSaveFile writes under another name and renames on commit, so a reader sees either no port
    // file or the whole line.
    QSaveFile portFile(QDir(workDir).filePath(QStringLiteral("port")));
    if (!portFile.open(QIODevice::WriteOnly))
        return fatal(QStringLiteral("cannot write %1").arg(portFile.fileName()));
    portFile.write(QByteArray::number(server.port()) + '\n');
    if (!portFile.commit())
        return fatal(QStringLiteral("cannot write %1").arg(portFile.fileName()));
    // The banner is flushed so a starter reading standard output sees it at once.
    std::fprintf(stdout, "kestrovatv-standin: listening on https://localhost:%u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
