/*
 * Writes the test cloud.ini into the shop folder as a [cloud] section of key=value lines in UTF-8.
 * Keys whose text is empty are left out, so the three numbers are always written.
 */
#include "support/cloudini.h"

#include "platform/shopfolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace shop::test {

void writeCloudIni(const CloudIni& ini) {
    QFile file(AppPath() + QStringLiteral("cloud.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString text = QStringLiteral("[cloud]\n");
    const auto line = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            text += QLatin1String(key) + u'=' + value + u'\n';
    };
    line("api", ini.api);
    // With no probe given, it defaults to the API plus a slash, so api=X writes probe=X/.
    line("probe", ini.probe.isEmpty() && !ini.api.isEmpty() ? ini.api + u'/' : ini.probe);
    line("sms", ini.sms);
    line("storage", ini.storage);
    line("bucket", ini.bucket);
    line("ca", ini.ca);
    line("connect_timeout", QString::number(ini.connectTimeout));
    line("timeout", QString::number(ini.timeout));
    line("storage_stall", QString::number(ini.storageStall));
    file.write(text.toUtf8());
}

} // namespace shop::test
