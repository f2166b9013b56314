// The shop check-up's steps run one after the other, as the page runs them, for the tests.
#pragma once

#include "console/services/shopcheckup.h"

#include <map>
#include <optional>

namespace shop::test {

using CheckupTexts = std::map<console::CheckupText, QString>;

// Every text after all steps ran, each starting from its initial one; `optimize` gets what the
// last step says of "一键优化".
inline CheckupTexts runCheckup(db::Connection& c, const console::CheckupPlace& place,
                               std::optional<bool>* optimize = nullptr) {
    CheckupTexts texts;
    for (int t = 0; t < int(console::CheckupText::Count); ++t)
        texts[console::CheckupText(t)] = console::initialCheckupText(console::CheckupText(t));
    for (const console::CheckupStep& step : console::checkupSteps()) {
        const console::CheckupFill fill = step.run(c, place);
        for (const auto& [text, value] : fill.texts)
            texts[text] = value;
        if (fill.optimize && optimize)
            *optimize = fill.optimize;
    }
    return texts;
}

} // namespace shop::test
