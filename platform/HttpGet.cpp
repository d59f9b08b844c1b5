/*
 * Makes Qt's asynchronous request blocking by running a local event loop until the reply finishes
 * or is aborted. The two lambdas only set a flag and abort; the outcome is worked out after the
 * loop, the time-out ranking before the size limit and both before network errors.
 */
#include "platform/HttpGet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>

HttpResponse httpGet(const std::string& url, double timeoutSeconds, std::size_t maxBodyBytes) {
    HttpResponse response;
    QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        response.error = "not an http or https address";
        return response;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Declared after the manager, so it is destroyed first: a manager deletes the replies it still
    // owns.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool tooLarge = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        response.timedOut = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > static_cast<qint64>(maxBodyBytes)) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Rounded up, so 0.0004 s waits 1 ms, not 0; the upper bound keeps the value within int.
    deadline.start(static_cast<int>(std::clamp(std::ceil(timeoutSeconds * 1000.0), 0.0, 2.0e9)));
    // abort() also emits finished, which ends the loop. A reply that has already finished would
    // not emit it again.
    if (!reply->isFinished()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    deadline.stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (response.timedOut) {
        response.error = "timed out";
    } else if (tooLarge) {
        response.error = "reply too large";
    } else if (status == 0) {
        response.error = reply->errorString().toStdString();
    } else {
        // An HTTP error status is still a reply: the caller decides what it means.
        QByteArray body = reply->readAll();
        // The limit holds for the final body too, whether or not a progress signal reported its
        // size.
        if (static_cast<std::size_t>(body.size()) > maxBodyBytes) {
            response.error = "reply too large";
        } else {
            response.ok = true;
            response.status = status;
            response.body.assign(body.begin(), body.end());
        }
    }
    return response;
}
