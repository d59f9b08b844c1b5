/*
 * Checks addresses by parsing them strictly, and joins the research page's address from host,
 * fixed path and stock code.
 */
#include "app/WebAddress.h"

#include <QUrl>

#include "runtime/UrlBase64.h"

bool isWebAddress(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    // A relative address such as "help/guide.html" parses as valid but has no host.
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

std::string BrokerWebPages::researchPage(const std::string& gpcode) const {
    // The path brings its leading slash, so researchHost has to end without one.
    return researchHost + "/selvra/articlereport/xgzx.jsp?zqdm=" + url_encode_text(gpcode);
}
