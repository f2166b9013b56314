/*
 * Fetches the shop's code page and its pictures over HTTP before anything is displayed.
 * fetchQrPage requests the address once. A picture answer is kept as it is; an HTML answer is
 * decoded and scanned by pictureSources, and the sources it names are fetched one after another.
 */
#include "console/wizard/qrpage.h"

#include "platform/textcodec.h"

#include <QImage>
#include <QRegularExpression>

namespace shop::console {

namespace {

cloud::HttpReply get(const QUrl& address, const cloud::HttpLimits& limits) {
    cloud::HttpRequest request;
    request.url = address.toString(QUrl::FullyEncoded);
    return cloud::httpRequest(request, limits);
}

bool isWebAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https");
}

} // namespace

QStringList pictureSources(const QString& html) {
    // Takes the first src of each img tag, double-quoted, single-quoted or bare, in any letter
    // case: <IMG alt=x SRC='a.png'> gives a.png.
    static const QRegularExpression img(
        QStringLiteral(R"re(<img\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList sources;
    for (auto it = img.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString src = m.captured(1);
        if (src.isEmpty())
            src = m.captured(2);
        if (src.isEmpty())
            src = m.captured(3);
        src = src.trimmed();
        if (!src.isEmpty() && !sources.contains(src))
            sources.append(src);
    }
    return sources;
}

QrPage fetchQrPage(const QString& address, const cloud::HttpLimits& limits, int maxPictures) {
    QrPage page;
    page.address = QUrl(address);
    const cloud::HttpReply reply = get(page.address, limits);
    if (!reply.ok())
        return page;
    page.answered = true;
    const QByteArray type = reply.header("content-type").toLower();
    // A body counts as a picture when the type says image, or when no HTML type is given and the
    // bytes decode as an image.
    if (type.startsWith("image/") || (!type.contains("html") && !QImage::fromData(reply.body).isNull())) {
        page.picture = reply.body;
        return page;
    }
    page.html = decodeText(reply.body);
    for (const QString& src : pictureSources(page.html)) {
        // Only fetched pictures count toward maxPictures, so failed fetches do not use up the
        // limit.
        if (int(page.pictures.size()) >= maxPictures)
            break;
        // Relative sources are resolved against the page's address; anything that is not http or
        // https, such as a data: source, is skipped.
        const QUrl url = page.address.resolved(QUrl(src));
        if (!isWebAddress(url))
            continue;
        const cloud::HttpReply picture = get(url, limits);
        if (picture.ok())
            page.pictures.emplace_back(url, picture.body);
    }
    return page;
}

} // namespace shop::console
