#include "StandinService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QUrl>

#include "account/UserAuthenticator.h"
#include "platform/Http.h"
#include "platform/Settings.h"

namespace {
constexpr int kControlTimeoutMs = 30000; // a bound for a loaded machine, not an expectation
}

QList<QByteArray> StandinRequest::headerNames() const
{
    QList<QByteArray> names;
    // Duplicates are kept: a header sent twice appears twice.
    for (const auto &h : headers)
        names.append(h.first);
    return names;
}

QByteArray StandinRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

StandinService::StandinService() = default;

StandinService::~StandinService() { stop(); }

bool StandinService::start(int timeoutMs)
{
    // Stopping first lets start() run again on the same object: any earlier child is ended before
    // the new folder replaces the old one, which QTemporaryDir removes when it is destroyed.
    stop();
    mError.clear();
    // Clearing the attached folder makes workDir() and caFile() follow the new temporary folder.
    mAttachedDir.clear();
    mDir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("ktv-standin-XXXXXX")));
    if (!mDir->isValid()) {
        mError = QStringLiteral("cannot make a temporary folder: %1").arg(mDir->errorString());
        return false;
    }
    mProcess.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output is discarded; standard error goes to standin.err in the work folder, which
    // errorOutput() reads back for error messages.
    mProcess.setStandardOutputFile(QProcess::nullDevice());
    mProcess.setStandardErrorFile(mDir->filePath(QStringLiteral("standin.err")));
    // The service ends by itself when this process goes away (its stdin closes).
    QStringList args{QStringLiteral("--dir"), mDir->path(), QStringLiteral("--exit-on-stdin-eof")};
    if (!mStateFile.isEmpty())
        args << QStringLiteral("--state-file") << mStateFile;
    mProcess.start(QStringLiteral(KTV_STANDIN_PROGRAM), args);
    if (!mProcess.waitForStarted(timeoutMs)) {
        mError = QStringLiteral("cannot start %1: %2").arg(QStringLiteral(KTV_STANDIN_PROGRAM), mProcess.errorString());
        return false;
    }
    QDeadlineTimer deadline(timeoutMs);
    QFile portFile(mDir->filePath(QStringLiteral("port")));
    while (!deadline.hasExpired()) {
        // The file can exist before its number is written; an empty read gives 0, and the loop
        // then tries again on the next pass.
        if (portFile.exists() && portFile.open(QIODevice::ReadOnly)) {
            mPort = portFile.readAll().trimmed().toInt();
            portFile.close();
            if (mPort > 0)
                return true;
        }
        // The 25 ms wait for the child to finish also serves as the poll interval; a child that
        // exits early returns at once, with its error output in mError.
        if (mProcess.waitForFinished(25)) {
            mError = QStringLiteral("the stand-in service ended: %1").arg(errorOutput());
            return false;
        }
    }
    mError = QStringLiteral("the stand-in service did not listen within %1 ms").arg(timeoutMs);
    // Ends a child that started but never listened, so it does not outlive the failed start.
    stop();
    return false;
}

bool StandinService::attach(const QString &workDir)
{
    // stop() acts only on a child this object started. Resetting mDir makes workDir() return the
    // attached folder, and the attached service itself is never signalled.
    stop();
    mDir.reset();
    mAttachedDir = workDir;
    QFile portFile(workDir + QStringLiteral("/port"));
    // A missing or unreadable port file leaves mPort at 0, so control() refuses with an error.
    mPort = portFile.open(QIODevice::ReadOnly) ? portFile.readAll().trimmed().toInt() : 0;
    mError = mPort > 0 ? QString() : QStringLiteral("no port in %1").arg(portFile.fileName());
    return mPort > 0;
}

void StandinService::stop()
{
    if (mProcess.state() != QProcess::NotRunning) {
        // Closing stdin is the service's own signal to end, and terminate follows at once; kill is
        // used only when three seconds pass without the child ending.
        mProcess.closeWriteChannel();
        mProcess.terminate();
        if (!mProcess.waitForFinished(3000)) {
            mProcess.kill();
            mProcess.waitForFinished(3000);
        }
    }
    // mPort is cleared even when nothing ran, as after attach(), so control() refuses until the
    // next start() or attach().
    mPort = 0;
}

// After attach() mProcess is not running, so this is false even while control() works against the
// attached service.
bool StandinService::isRunning() const { return mProcess.state() == QProcess::Running && mPort > 0; }

QString StandinService::host() const { return QStringLiteral("localhost:%1").arg(mPort); }

// Empty when neither a temporary nor an attached folder is known.
QString StandinService::caFile() const { return workDir().isEmpty() ? QString() : workDir() + QStringLiteral("/ca.pem"); }

QString StandinService::workDir() const { return mDir ? mDir->path() : mAttachedDir; }

QString StandinService::errorOutput() const
{
    // An attached service has no standin.err in this object's folder, so the result is empty for
    // it.
    if (!mDir)
        return QString();
    QFile err(mDir->filePath(QStringLiteral("standin.err")));
    if (!err.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(err.readAll());
}

int StandinService::control(const QByteArray &method, const QString &path, const QByteArray &body,
                            QByteArray *answer)
{
    mError.clear();
    if (mPort <= 0) {
        mError = QStringLiteral("the stand-in service is not running");
        return 0;
    }
    QSslSocket socket;
    // setCaCertificates replaces the default authorities, so only the service's own CA is trusted,
    // and VerifyPeer makes the handshake fail unless its certificate checks out for localhost.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(caFile()));
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("localhost"), quint16(mPort));
    if (!socket.waitForEncrypted(kControlTimeoutMs)) {
        mError = QStringLiteral("control connection failed: %1").arg(socket.errorString());
        return 0;
    }
    // The path is percent-encoded in the request line, and Content-Length is the byte size of
    // body. For example, control("GET", "/_standin/log", {}) sends "GET /_standin/log HTTP/1.1"
    // with Content-Length: 0.
    QByteArray request = method + ' ' + QUrl(path).toEncoded() + " HTTP/1.1\r\nHost: " + host().toLatin1() +
                         "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    QByteArray data;
    QDeadlineTimer deadline(kControlTimeoutMs);
    // Connection: close, so the answer ends when the service closes.
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        // Each wait uses what is left of the deadline, at least 1 ms, so a slow answer cannot
        // stretch the loop past kControlTimeoutMs.
        if (socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            data += socket.readAll();
    }
    // Takes any data that arrived together with the close, which ended the loop before it could be
    // read.
    data += socket.readAll();
    int headerEnd = data.indexOf("\r\n\r\n");
    if (!data.startsWith("HTTP/1.1 ") || headerEnd < 0) {
        mError = QStringLiteral("no answer to the control request %1 %2").arg(QString::fromLatin1(method), path);
        return 0;
    }
    if (answer)
        *answer = data.mid(headerEnd + 4);
    // The status is the three characters after "HTTP/1.1 ": for "HTTP/1.1 204 No Content", mid(9,
    // 3) gives "204". The body is everything after the blank line, not decoded by Content-Length
    // or chunking.
    return data.mid(9, 3).toInt();
}

void StandinService::scriptObject(const QJsonObject &script)
{
    // The script and setup calls ignore the returned status; a failure shows only in lastError().
    control("POST", QStringLiteral("/_standin/script"), QJsonDocument(script).toJson(QJsonDocument::Compact));
}

void StandinService::script(const QByteArray &method, const QString &path, int status, const QByteArray &body,
                            int delayMs, int times)
{
    // The body travels as base64 so any bytes fit in the JSON object; times -1 stands for every
    // matching request.
    scriptObject({{QStringLiteral("method"), QString::fromLatin1(method)},
                  {QStringLiteral("path"), path},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("body_base64"), QString::fromLatin1(body.toBase64())},
                  {QStringLiteral("delay_ms"), delayMs},
                  {QStringLiteral("times"), times}});
}

void StandinService::scriptClose(const QByteArray &method, const QString &path, int times)
{
    scriptObject({{QStringLiteral("method"), QString::fromLatin1(method)},
                  {QStringLiteral("path"), path},
                  {QStringLiteral("close"), true},
                  {QStringLiteral("times"), times}});
}

void StandinService::scriptDelay(const QByteArray &method, const QString &path, int delayMs, int times)
{
    scriptObject({{QStringLiteral("method"), QString::fromLatin1(method)},
                  {QStringLiteral("path"), path},
                  {QStringLiteral("default"), true},
                  {QStringLiteral("delay_ms"), delayMs},
                  {QStringLiteral("times"), times}});
}

void StandinService::resetScripts() { control("DELETE", QStringLiteral("/_standin/script"), {}); }

QList<StandinRequest> StandinService::requests()
{
    QByteArray body;
    QList<StandinRequest> list;
    // No answer or a status other than 200 gives an empty list; only the former sets lastError().
    if (control("GET", QStringLiteral("/_standin/log"), {}, &body) != 200)
        return list;
    const QJsonArray items = QJsonDocument::fromJson(body).array();
    for (const QJsonValue &v : items) {
        QJsonObject o = v.toObject();
        StandinRequest r;
        r.method = o.value(QStringLiteral("method")).toString().toLatin1();
        r.path = o.value(QStringLiteral("path")).toString();
        for (const QJsonValue &h : o.value(QStringLiteral("headers")).toArray()) {
            QJsonArray pair = h.toArray();
            // Each header is a two-element JSON array of name and value; a shorter one yields
            // empty strings for its missing parts.
            r.headers.append(qMakePair(pair.at(0).toString().toLatin1(), pair.at(1).toString().toLatin1()));
        }
        r.body = QByteArray::fromBase64(o.value(QStringLiteral("body")).toString().toLatin1());
        list.append(r);
    }
    return list;
}

QList<StandinRequest> StandinService::requests(const QString &path)
{
    QList<StandinRequest> all = requests();
    QList<StandinRequest> some;
    for (const StandinRequest &r : all) {
        // Only the part before the first '?' is compared: "/a?x=1" matches "/a", while "/ab" does
        // not.
        if (r.path.section(QLatin1Char('?'), 0, 0) == path)
            some.append(r);
    }
    return some;
}

void StandinService::clearLog() { control("DELETE", QStringLiteral("/_standin/log"), {}); }

void StandinService::setAccount(const QString &username, const QString &password, const QString &name)
{
    QJsonObject o{{QStringLiteral("username"), username}, {QStringLiteral("password"), password},
                  {QStringLiteral("name"), name}};
    control("POST", QStringLiteral("/_standin/account"), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QPair<QString, QString> StandinService::issueTokens()
{
    QByteArray body;
    // Any status other than 200 gives a pair of empty strings.
    if (control("POST", QStringLiteral("/_standin/tokens"), "{}", &body) != 200)
        return {};
    QJsonObject o = QJsonDocument::fromJson(body).object();
    return {o.value(QStringLiteral("access_token")).toString(), o.value(QStringLiteral("refresh_token")).toString()};
}

void StandinService::expireAccessTokens() { control("POST", QStringLiteral("/_standin/expire-access"), "{}"); }

void StandinService::revokeRefreshTokens() { control("POST", QStringLiteral("/_standin/revoke-refresh"), "{}"); }

void StandinService::applyToProcess(QProcessEnvironment &env) const
{
    // All three hosts point at this one service.
    for (const char *name : {"KESTROVATV_SERVICE_HOST", "KESTROVATV_ASSET_HOST", "KESTROVATV_MAKER_WEB_HOST"})
        env.insert(QString::fromLatin1(name), host());
    env.insert(QStringLiteral("KESTROVATV_EXTRA_CA_FILE"), caFile());
}

void StandinService::applyInProcess() const
{
    const QByteArray h = host().toLatin1();
    // The shipped settings (the client id and secret among them) under the
    // environment set here.
    qputenv("KESTROVATV_SERVICE_HOST", h);
    qputenv("KESTROVATV_ASSET_HOST", h);
    qputenv("KESTROVATV_MAKER_WEB_HOST", h);
    qputenv("KESTROVATV_EXTRA_CA_FILE", QFile::encodeName(caFile()));
    // The environment is set before loading so that the shipped configuration is read under it.
    // The setForTests calls then set the three hosts directly, and Http::resetForTests runs last,
    // after every host is in place.
    Settings::load(nullptr, QStringLiteral(KTV_SOURCE_DIR "/config/kestrovatv.conf"));
    Settings::setForTests(Settings::ServiceHost, host());
    Settings::setForTests(Settings::AssetHost, host());
    Settings::setForTests(Settings::MakerWebHost, host());
    // UserAuthenticator is given the host directly as well, apart from the settings.
    UserAuthenticator::setZekuURL(host());
    Http::resetForTests();
}

void StandinService::applyVideoHostToProcess(QProcessEnvironment &env) const
{
    env.insert(QStringLiteral("KESTROVATV_VIDEO_HOST"), host());
}

void StandinService::applyVideoHostInProcess() const
{
    qputenv("KESTROVATV_VIDEO_HOST", host().toLatin1());
    // Unlike applyInProcess(), nothing is reloaded here, so earlier setForTests values stay.
    Settings::setForTests(Settings::VideoHost, host());
}
