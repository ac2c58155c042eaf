#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// One request as the stand-in service received it.
struct StandinRequest {
    QByteArray method;
    QString path; // with its query
    QList<QPair<QByteArray, QByteArray>> headers; // in the order received
    QByteArray body;

    // The names of the headers, in order.
    QList<QByteArray> headerNames() const;
    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// The stand-in service (kestrovatv-standin) for one test program: started in
// a temporary folder of its own on a free port, scripted and read over its
// control paths, stopped by the destructor. The control calls block (a raw
// TLS socket with a bound) and run no event loop.
class StandinService
{
public:
    StandinService();
    ~StandinService();
    StandinService(const StandinService &) = delete;
    StandinService &operator=(const StandinService &) = delete;

    // The next start() keeps the issued tokens in this file, as a local run
    // does, and takes those a former service left there (empty, the
    // default: the service starts with none and keeps them in memory).
    void setStateFile(const QString &path) { mStateFile = path; }

    // Starts the service and waits for it to listen.
    bool start(int timeoutMs = 20000);
    // Talks to a service another program started in that work folder (its
    // port file and CA) without owning it: stop() leaves it running.
    bool attach(const QString &workDir);
    void stop();
    bool isRunning() const;

    QString host() const; // "localhost:PORT"
    int port() const { return mPort; }
    QString caFile() const;
    QString workDir() const;
    // Why start() or the last control call failed.
    QString lastError() const { return mError; }
    // What the service wrote to its standard error so far.
    QString errorOutput() const;

    // Answers `times` requests (-1: all) of that method ("" any) and path with
    // the status and body, after delayMs.
    void script(const QByteArray &method, const QString &path, int status, const QByteArray &body,
                int delayMs = 0, int times = -1);
    // The same with every field of a script object (headers, close, ...).
    void scriptObject(const QJsonObject &script);
    // Requests of that method and path are answered by closing the connection.
    // Qt's client sends a request once more when a reused connection closes
    // under it, so a count of 1 may end in the default answer.
    void scriptClose(const QByteArray &method, const QString &path, int times = -1);
    // Requests of that method and path get the service's own answer, held
    // back delayMs.
    void scriptDelay(const QByteArray &method, const QString &path, int delayMs, int times = -1);
    void resetScripts();

    QList<StandinRequest> requests();
    // The requests of one path (query ignored), in order.
    QList<StandinRequest> requests(const QString &path);
    void clearLog();

    // Only this user name and password sign in (empty user name: any).
    void setAccount(const QString &username, const QString &password, const QString &name);
    // Tokens the service accepts, as a sign-in would have issued them.
    QPair<QString, QString> issueTokens();
    // Every access token issued so far stops working.
    void expireAccessTokens();
    // Every refresh token issued so far stops working.
    void revokeRefreshTokens();

    // Points a real program at this service.
    void applyToProcess(QProcessEnvironment &env) const;
    // Points this process (unit tests) at this service: reloads the shipped
    // settings under these hosts, so call it before any Settings::setForTests.
    void applyInProcess() const;
    // Points the outside video host (the oEmbed endpoint) at this service
    // too; the video domain and short-link host stay as they are.
    void applyVideoHostToProcess(QProcessEnvironment &env) const;
    void applyVideoHostInProcess() const;

    // A blocking control request; returns the status (0: no answer) and body.
    int control(const QByteArray &method, const QString &path, const QByteArray &body, QByteArray *answer = nullptr);

private:
    std::unique_ptr<QTemporaryDir> mDir;
    QProcess mProcess;
    int mPort = 0;
    QString mError;
    QString mStateFile;
    QString mAttachedDir;
};
