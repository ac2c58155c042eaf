#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "platform/Http.h"

// One request of the program's HTTPS client (HttpRequest), waited for in a
// local event loop of at most timeoutMs, for tests that ask the stand-in
// service something and look at the answer.
struct WaitedAnswer {
    bool answered = false; // a whole answer came: status and body are set
    int status = 0;
    QByteArray body;
    QString error; // why not, when not answered
};

WaitedAnswer sendAndWait(const QByteArray &method, const QUrl &url, const HttpRequest::Headers &headers = {},
                         const QByteArray &body = {}, int timeoutMs = 10000);
