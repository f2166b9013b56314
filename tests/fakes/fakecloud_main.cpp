// The cloud services on loopback as one program, for screenshots and benchmarks:
//   fake_cloud --home DIR [--wechat paid|confirm|never] [--sms-user U --sms-pass P]
//              [--storage-folder DIR] [--upload stall|refuse]
// writes DIR/cloud.ini so that a till on that shop folder uses them, prints the addresses and
// serves until it is ended (SIGTERM, SIGINT).
#include "fakecloudapi.h"
#include "fakeobjectstore.h"
#include "fakesmsgateway.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

using namespace shop::fake;

int main(int argc, char** argv) {
    QString home;
    QString wechat = QStringLiteral("paid");
    QString smsUser = QStringLiteral("shop");
    QString smsPass = QStringLiteral("secret");
    QString storageFolder;
    QString upload;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (!std::strcmp(argv[i], "--home"))
            home = value;
        else if (!std::strcmp(argv[i], "--wechat"))
            wechat = value;
        else if (!std::strcmp(argv[i], "--sms-user"))
            smsUser = value;
        else if (!std::strcmp(argv[i], "--sms-pass"))
            smsPass = value;
        else if (!std::strcmp(argv[i], "--storage-folder"))
            storageFolder = value;
        else if (!std::strcmp(argv[i], "--upload"))
            upload = value;
    }
    if (home.isEmpty()) {
        std::fprintf(stderr, "usage: fake_cloud --home DIR [--wechat paid|confirm|never] [--sms-user U --sms-pass P] "
                             "[--storage-folder DIR] [--upload stall|refuse]\n");
        return 2;
    }

    // Signals are taken by sigwait below, on this thread only.
    sigset_t endings;
    sigemptyset(&endings);
    sigaddset(&endings, SIGTERM);
    sigaddset(&endings, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endings, nullptr);

    FakeCloudApi api;
    FakeSmsGateway sms;
    FakeObjectStore storage(storageFolder);
    sms.addAccount(smsUser, smsPass);
    storage.addBucket(QStringLiteral("shop-backup"));
    if (wechat == u"confirm") {
        api.answer(QStringLiteral("/pay/wx/scan"),
                   Answer::json(R"({"success":"false","msg":"非免密","out_trade_no":"wx-0001"})"));
        api.answer(QStringLiteral("/pay/wx/query_order"), Answer::json(R"({"success":"false"})"));
    } else if (wechat == u"never") {
        api.answer(QStringLiteral("/pay/wx/scan"), Answer::json(R"({"success":"false","msg":"余额不足"})"));
    }

    // The member and stock uploads: each document answered after five seconds (the progress
    // window stays up to be seen), or refused.
    for (const char* path : {"/common/member/batch_add_member2", "/common/goods/batch_upload_goods"}) {
        if (upload == u"stall")
            api.answer(QString::fromLatin1(path), Answer::stall(5000));
        else if (upload == u"refuse")
            api.answer(QString::fromLatin1(path), Answer::failure());
    }

    QFile ini(home + QStringLiteral("/cloud.ini"));
    if (!ini.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ini.fileName()));
        return 1;
    }
    ini.write(QStringLiteral("[cloud]\napi=%1\nprobe=%1/\nsms=%2\nstorage=%3\nbucket=shop-backup\n")
                  .arg(api.base(), sms.address(), storage.base())
                  .toUtf8());
    ini.close();
    std::printf("api %s\nsms %s\nstorage %s\n", qPrintable(api.base()), qPrintable(sms.address()),
                qPrintable(storage.base()));
    std::fflush(stdout);

    int signal = 0;
    sigwait(&endings, &signal);
    return 0;
}
