// What the owner switches on in the console's "增值服务" is what the till does: the till reads the
// rows the console writes when it starts.
#include "console/services/serviceswitches.h"
#include "support/tillfixture.h"

#include <gtest/gtest.h>

using namespace shop;

namespace {

struct TillSees {
    bool member, pay, backup;
    bool operator==(const TillSees&) const = default;
};

TillSees startTill(test::TillFixture& till) {
    till.startLoggedIn();
    return {till.form->wxMember, till.form->wxPay, till.form->cloudBackup};
}

TEST(TillReadsServiceSwitches, WhatTheConsoleStored) {
    const QString site = QStringLiteral("https://www.shop.invalid");
    struct Case {
        QList<int> on; // indexes into kServiceSwitches switched on
        QList<int> offAgain;
        TillSees sees;
    };
    // 微信日结, 微信订单, 微信会员, 微信支付, 云备份.
    const Case cases[] = {
        {{}, {}, {false, false, false}},
        {{2}, {}, {true, false, false}},
        {{3}, {}, {false, true, false}},
        {{4}, {}, {false, false, true}},
        {{0, 1, 2, 3, 4}, {}, {true, true, true}},
        // Switched on and off again: the row is updated, and the till sees it off.
        {{2, 3, 4}, {3}, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on.size() * 10 + c.offAgain.size());
        test::TillFixture till;
        till.shop.db().exec(QStringLiteral("delete from services"));
        for (int i : c.on)
            console::storeServiceSwitch(till.shop.db(), QString::fromUtf16(console::kServiceSwitches[size_t(i)].name),
                                        true, console::bindingPageAddress(site));
        for (int i : c.offAgain)
            console::storeServiceSwitch(till.shop.db(), QString::fromUtf16(console::kServiceSwitches[size_t(i)].name),
                                        false, console::bindingPageAddress(site));
        EXPECT_EQ(startTill(till), c.sees);
        // And the console reads back what it wrote.
        const auto stored = console::readServiceSwitches(till.shop.db());
        for (int i = 0; i < int(stored.size()); ++i)
            EXPECT_EQ(stored[size_t(i)], c.on.contains(i) && !c.offAgain.contains(i)) << i;
    }
}

} // namespace
