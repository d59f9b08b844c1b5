#include "app/WebAddress.h"

#include <QUrl>

#include <vector>

#include "runtime/UrlBase64.h"

bool isWebAddress(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

std::string queryValue(const std::string& value) {
    // Three bytes out for every byte in, and the terminator.
    std::vector<char> encoded(value.size() * 3 + 1);
    const int length = url_encode(value.c_str(), encoded.data(), static_cast<int>(encoded.size()));
    return length < 0 ? std::string() : std::string(encoded.data(), static_cast<std::size_t>(length));
}

std::string BrokerWebPages::researchPage(const std::string& gpcode) const {
    return researchHost + "/selvra/articlereport/xgzx.jsp?zqdm=" + queryValue(gpcode);
}
