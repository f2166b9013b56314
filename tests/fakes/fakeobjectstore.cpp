/*
 * Serves an object-storage API on loopback for tests. Every request must first pass a signature
 * check made from the current credentials. handle() then routes it by method and query parameters
 * to a bucket listing, multipart initiate, part, complete or abort, or a single PUT. Each object
 * lives on disk as a directory named by its percent-encoded key, and its sorted piece files joined
 * in order are the object's bytes; parts wait under ".uploads/<upload id>/<number>" until
 * completion renames them into place. One mutex guards the credentials, buckets, part ETags and
 * counters, which the test thread reads while the server thread answers.
 */
#include "fakeobjectstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace shop::fake {

namespace {

// Body of every error answer here: only a Code element, which is what the client's error handling
// gets to read.
std::string errorXml(const char* code) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>") + code + "</Code></Error>";
}

// Query parameters that are part of what a request signs.
const std::set<std::string> kSignedParameters = {"acl", "uploads", "uploadId", "partNumber", "location", "delete"};

// For example, folder "/tmp/x", upload "upload-3" and part 2 give "/tmp/x/.uploads/upload-3/2".
// The number is not padded, because completion looks a part up by its number and never lists the
// folder.
QString partFile(const QString& folder, const std::string& uploadId, int number) {
    return folder + QStringLiteral("/.uploads/") + QString::fromStdString(uploadId) + u'/' + QString::number(number);
}

// An object is a folder of pieces "00001", "00002", … whose bytes, in order, are the object's: a
// completed upload keeps its parts as they came (no copy of a large object), a single PUT is one
// piece. A new object replaces the old in one rename.
QString pieceName(int number) {
    // Padded to five digits so that object()'s sorting by name matches numeric order: 2 gives
    // "00002", which sorts before "00010", whereas an unpadded "10" would sort before "2".
    return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

// The old object is first moved aside to "<path>.old", so the object path never mixes old and new
// pieces. The first removal clears any leftover ".old". When no object existed yet, the first
// rename fails and changes nothing, and the new folder is simply renamed in.
void replaceObject(const QString& objectPath, const QString& newFolder) {
    const QString old = objectPath + QStringLiteral(".old");
    QDir(old).removeRecursively();
    QDir().rename(objectPath, old);
    QDir().rename(newFolder, objectPath);
    QDir(old).removeRecursively();
}

} // namespace

// temporary_ is declared before folder_, so it is already constructed when its path is taken. The
// default credentials let a client set up with them sign correctly at once. The routes for all
// four verbs are set before serve(), as FakeServer requires.
FakeObjectStore::FakeObjectStore(const QString& folder, int port)
    : FakeServer(false, port), folder_(folder.isEmpty() ? temporary_.path() : folder) {
    QDir().mkpath(folder_ + QStringLiteral("/.uploads"));
    setCredentials(QStringLiteral("STS.test-key-id"), QStringLiteral("test-key-secret"),
                   QStringLiteral("test-security-token"));
    const auto route = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    server().Get(".*", route);
    server().Put(".*", route);
    server().Post(".*", route);
    server().Delete(".*", route);
    serve();
}

// Stops serving before the members go away, so no handler thread is still using mutex_ or
// uploads_. A part waiting in pause() returns at once.
FakeObjectStore::~FakeObjectStore() {
    shutDown();
}

void FakeObjectStore::setCredentials(const QString& id, const QString& secret, const QString& token) {
    std::lock_guard lock(mutex_);
    keyId_ = id;
    secret_ = secret;
    token_ = token;
}

// buckets_ is a set, so adding a bucket twice is harmless; mkpath also succeeds on an existing
// folder.
void FakeObjectStore::addBucket(const QString& name) {
    std::lock_guard lock(mutex_);
    buckets_.insert(name);
    QDir().mkpath(folder_ + u'/' + name);
}

// Returns the object's directory, because an object is a folder of pieces. Percent-encoding turns
// "a/b.db" into "a%2Fb.db", so every key is a single directory level under its bucket.
QString FakeObjectStore::objectFile(const QString& bucket, const QString& key) const {
    const QString path = folder_ + u'/' + bucket + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(key));
    return QFileInfo(path).isDir() ? path : QString();
}

// Joins the pieces in name order. A missing object and an empty object both give an empty array.
QByteArray FakeObjectStore::object(const QString& bucket, const QString& key) const {
    const QString path = objectFile(bucket, key);
    QByteArray whole;
    if (path.isEmpty())
        return whole;
    for (const QString& piece : QDir(path).entryList(QDir::Files, QDir::Name)) {
        QFile file(path + u'/' + piece);
        if (file.open(QIODevice::ReadOnly))
            whole += file.readAll();
    }
    return whole;
}

// Writes the bytes as the single piece of "<path>.new" and then swaps it in the same way an upload
// is completed.
void FakeObjectStore::putObject(const QString& bucket, const QString& key, const QByteArray& bytes) {
    addBucket(bucket);
    const QString path = folder_ + u'/' + bucket + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(key));
    QDir().mkpath(path + QStringLiteral(".new"));
    QFile file(path + QStringLiteral(".new/") + pieceName(1));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    replaceObject(path, path + QStringLiteral(".new"));
}

// The number applies to every upload. handle() checks it only after counting the part, so a failed
// part still counts in partsReceived() and largestPart().
void FakeObjectStore::failPart(int number) {
    std::lock_guard lock(mutex_);
    failingParts_.insert(number);
}

void FakeObjectStore::setPartDelay(int ms) {
    std::lock_guard lock(mutex_);
    partDelayMs_ = ms;
}

// Returns true only when Authorization equals "OSS <key id>:<base64 HMAC-SHA1 of the string to
// sign>" and x-oss-security-token equals token_. Each refusal is counted in forbidden_. The token
// header starts with "x-oss-", so it is signed as well.
bool FakeObjectStore::signedRight(const httplib::Request& request, const QString& bucket, const QString& key) {
    // The string to sign, put together here on its own: verb, Content-MD5, Content-Type, Date,
    // the x-oss- headers in order of their lower-case names, the resource with its signed
    // parameters in order of name.
    std::vector<std::pair<std::string, std::string>> oss;
    // Header names are lowered before matching and sorting, so "X-OSS-Date" enters as
    // "x-oss-date"; values stay as they were sent.
    for (const auto& [name, value] : request.headers) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower.rfind("x-oss-", 0) == 0)
            oss.emplace_back(lower, value);
    }
    std::sort(oss.begin(), oss.end());
    std::string text = request.method + "\n" + request.get_header_value("Content-MD5") + "\n" +
                       request.get_header_value("Content-Type") + "\n" + request.get_header_value("Date") + "\n";
    for (const auto& [name, value] : oss)
        text += name + ":" + value + "\n";
    // Appended piece by piece: GCC 12 at -O3 takes "/" + std::string for an overlapping copy.
    text += '/';
    // With no bucket, as in the service-level listing, the resource is just "/". Otherwise it is
    // "/<bucket>/<key>" with the key decoded, for example "/b/dir/f.db".
    if (!bucket.isEmpty()) {
        text.append(bucket.toStdString());
        text += '/';
        text.append(key.toStdString());
    }
    // Only the sub-resources in kSignedParameters join, sorted by name, and an empty value appears
    // without "=". For example, uploadId=upload-1 with partNumber=3 gives
    // "?partNumber=3&uploadId=upload-1", and a bare "uploads" gives "?uploads".
    std::vector<std::pair<std::string, std::string>> signedParameters;
    for (const auto& [name, value] : request.params)
        if (kSignedParameters.count(name))
            signedParameters.emplace_back(name, value);
    std::sort(signedParameters.begin(), signedParameters.end());
    for (size_t i = 0; i < signedParameters.size(); ++i)
        text += (i == 0 ? "?" : "&") + signedParameters[i].first +
                (signedParameters[i].second.empty() ? "" : "=" + signedParameters[i].second);

    // The lock is taken only here, because setCredentials() may change the credentials from the
    // test thread.
    std::lock_guard lock(mutex_);
    const QByteArray expected =
        "OSS " + keyId_.toUtf8() + ":" +
        QMessageAuthenticationCode::hash(QByteArray::fromStdString(text), secret_.toUtf8(), QCryptographicHash::Sha1)
            .toBase64();
    const bool right = request.get_header_value("Authorization") == expected.toStdString() &&
                       request.get_header_value("x-oss-security-token") == token_.toStdString();
    if (!right)
        ++forbidden_;
    return right;
}

void FakeObjectStore::handle(const httplib::Request& request, httplib::Response& response) {
    // The bucket comes before the host name, or first in the path at an IP address.
    // The path comes decoded.
    QString path = QString::fromStdString(request.path);
    QString bucket;
    const QString host = QString::fromStdString(request.get_header_value("Host"));
    const qsizetype dot = host.indexOf(u'.');
    if (dot > 0 && !host.at(0).isDigit()) {
        bucket = host.left(dot);
    } else if (path.size() > 1) {
        const qsizetype slash = path.indexOf(u'/', 1);
        bucket = path.mid(1, slash < 0 ? -1 : slash - 1);
        path = slash < 0 ? QStringLiteral("/") : path.mid(slash);
    }
    // Dropping the leading slash means a path of "/" gives an empty key.
    const QString key = path.mid(1);
    // The check runs before the lock is taken because signedRight() locks mutex_ itself, and
    // std::mutex cannot be locked twice by one thread.
    if (!signedRight(request, bucket, key)) {
        response.status = 403;
        response.set_content(errorXml("SignatureDoesNotMatch"), "application/xml");
        return;
    }
    std::unique_lock lock(mutex_);
    if (bucket.isEmpty()) {
        if (request.method != "GET") {
            response.status = 405;
            return;
        }
        ++listings_;
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListAllMyBucketsResult><Buckets>";
        for (const QString& b : buckets_)
            xml += "<Bucket><Name>" + b.toStdString() + "</Name></Bucket>";
        response.set_content(xml + "</Buckets></ListAllMyBucketsResult>", "application/xml");
        return;
    }
    if (!buckets_.count(bucket)) {
        response.status = 404;
        response.set_content(errorXml("NoSuchBucket"), "application/xml");
        return;
    }
    const QString objectPath = folder_ + u'/' + bucket + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(key));
    const std::string uploadId = request.get_param_value("uploadId");
    // Upload ids run "upload-1", "upload-2", and so on. operator[] creates the upload's entry with
    // no ETags yet.
    if (request.method == "POST" && request.has_param("uploads")) {
        const std::string id = "upload-" + std::to_string(nextUpload_++);
        uploads_[QString::fromStdString(id)];
        QDir().mkpath(folder_ + QStringLiteral("/.uploads/") + QString::fromStdString(id));
        response.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?><InitiateMultipartUploadResult><Bucket>" +
                                 bucket.toStdString() + "</Bucket><Key>" + key.toStdString() + "</Key><UploadId>" + id +
                                 "</UploadId></InitiateMultipartUploadResult>",
                             "application/xml");
        return;
    }
    // Looked up once for complete and abort below. An uploadId that names no open upload gets 404
    // for any method.
    const auto upload = uploads_.find(QString::fromStdString(uploadId));
    if (!uploadId.empty() && upload == uploads_.end()) {
        response.status = 404;
        response.set_content(errorXml("NoSuchUpload"), "application/xml");
        return;
    }
    if (request.method == "PUT" && !uploadId.empty()) {
        const int number = std::stoi(request.get_param_value("partNumber"));
        const int delay = partDelayMs_;
        ++parts_;
        largestPart_ = std::max<qint64>(largestPart_, qint64(request.body.size()));
        if (failingParts_.count(number)) {
            response.status = 500;
            response.set_content(errorXml("InternalError"), "application/xml");
            return;
        }
        // The lock is released for the delay and the file write so that other requests go on
        // meanwhile. If pause() reports shutdown, the handler returns without setting an answer.
        lock.unlock();
        if (delay > 0 && !pause(std::chrono::milliseconds(delay)))
            return;
        QFile part(partFile(folder_, uploadId, number));
        part.open(QIODevice::WriteOnly);
        part.write(request.body.data(), qint64(request.body.size()));
        part.close();
        // The upload is looked up again because an abort or completion during the unlocked write
        // may have erased it, which would leave the earlier iterator invalid.
        lock.lock();
        const auto stillOpen = uploads_.find(QString::fromStdString(uploadId));
        if (stillOpen == uploads_.end()) {
            response.status = 404;
            response.set_content(errorXml("NoSuchUpload"), "application/xml");
            return;
        }
        // The ETag is the quoted hex MD5 of the part's body. It is stored by part number, so
        // sending a part again replaces the ETag that completion must quote.
        const QByteArray etag =
            '"' +
            QCryptographicHash::hash(QByteArrayView(request.body.data(), qsizetype(request.body.size())),
                                     QCryptographicHash::Md5)
                .toHex() +
            '"';
        stillOpen->second[number] = etag;
        response.set_header("ETag", etag.toStdString());
        return;
    }
    if (request.method == "POST" && !uploadId.empty()) {
        // The parts in the order the request lists them, each with the ETag it was given.
        static const QRegularExpression partRe(
            QStringLiteral("<Part><PartNumber>(\\d+)</PartNumber><ETag>([^<]*)</ETag></Part>"));
        // Each listed part must have an ETag on record equal to the one listed, quotes included.
        // Its file is renamed, not copied, to the next piece name, so pieces are numbered 1, 2, 3…
        // in list order whatever the part numbers are. On any mismatch the partly assembled folder
        // is deleted, the answer is 400, and the upload stays open.
        const QString assembled = objectPath + QStringLiteral(".new");
        QDir(assembled).removeRecursively();
        QDir().mkpath(assembled);
        int piece = 0;
        auto it = partRe.globalMatch(QString::fromStdString(request.body));
        while (it.hasNext()) {
            const auto match = it.next();
            const int number = match.captured(1).toInt();
            const QString file = partFile(folder_, uploadId, number);
            const auto etag = upload->second.find(number);
            if (etag == upload->second.end() || etag->second != match.captured(2).toUtf8() ||
                !QFile::rename(file, assembled + u'/' + pieceName(++piece))) {
                QDir(assembled).removeRecursively();
                response.status = 400;
                response.set_content(errorXml("InvalidPart"), "application/xml");
                return;
            }
        }
        // Parts that were not listed remain in the upload's folder until this removal.
        replaceObject(objectPath, assembled);
        QDir(folder_ + QStringLiteral("/.uploads/") + QString::fromStdString(uploadId)).removeRecursively();
        uploads_.erase(upload);
        ++completed_;
        response.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CompleteMultipartUploadResult><Key>" +
                                 key.toStdString() + "</Key></CompleteMultipartUploadResult>",
                             "application/xml");
        return;
    }
    // Removes the stored parts and forgets their ETags; later requests with this id get
    // NoSuchUpload.
    if (request.method == "DELETE" && !uploadId.empty()) {
        QDir(folder_ + QStringLiteral("/.uploads/") + QString::fromStdString(uploadId)).removeRecursively();
        uploads_.erase(upload);
        ++aborted_;
        response.status = 204;
        return;
    }
    // A PUT without uploadId stores the body as one piece, replacing any object with that key. Its
    // ETag is a fixed value, not a hash.
    if (request.method == "PUT") {
        const QString written = objectPath + QStringLiteral(".new");
        QDir(written).removeRecursively();
        QDir().mkpath(written);
        QFile out(written + u'/' + pieceName(1));
        out.open(QIODevice::WriteOnly);
        out.write(request.body.data(), qint64(request.body.size()));
        out.close();
        replaceObject(objectPath, written);
        response.set_header("ETag", "\"single\"");
        return;
    }
    // Any other combination ends here, including a GET on an object, since objects cannot be
    // downloaded.
    response.status = 405;
}

int FakeObjectStore::forbidden() const {
    std::lock_guard lock(mutex_);
    return forbidden_;
}
int FakeObjectStore::listings() const {
    std::lock_guard lock(mutex_);
    return listings_;
}
int FakeObjectStore::completed() const {
    std::lock_guard lock(mutex_);
    return completed_;
}
int FakeObjectStore::aborted() const {
    std::lock_guard lock(mutex_);
    return aborted_;
}
int FakeObjectStore::openUploads() const {
    std::lock_guard lock(mutex_);
    return int(uploads_.size());
}
int FakeObjectStore::partsReceived() const {
    std::lock_guard lock(mutex_);
    return parts_;
}
qint64 FakeObjectStore::largestPart() const {
    std::lock_guard lock(mutex_);
    return largestPart_;
}

} // namespace shop::fake
