// The page of the shop's WeChat code, fetched away from the window: the page itself (a web page
// or a bare picture) and the pictures the page shows, all through the HTTP client, within one
// time-out for the lot. The window's browser then shows only what was fetched here.
#pragma once

#include "cloud/http.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <vector>

namespace shop::console {

struct QrPage {
    QUrl address;
    bool answered = false; // the page came (a 2xx answer)
    QString html;          // the page, when it was a web page
    QByteArray picture;    // the answer itself, when it was a picture
    // The pictures the page names, by their address resolved against the page's.
    std::vector<std::pair<QUrl, QByteArray>> pictures;
};

// The picture addresses an HTML page names in its <img src=…> elements, as written, each once.
QStringList pictureSources(const QString& html);

// Fetches `address` and, for a web page, at most `maxPictures` of its http(s) pictures. Runs on
// a background thread; `limits` bound the whole (their deadline is shared by every request).
QrPage fetchQrPage(const QString& address, const cloud::HttpLimits& limits, int maxPictures = 8);

} // namespace shop::console
