// A receipt printing plug-in for tests: writes down the path it is handed (its UTF-16 code
// units as they are) and the size the file had at that moment, in the files named by
// SHOP_PRINTC_RECORD and SHOP_PRINTC_RECORD + ".size".
#include "console/maintenance/printplugin.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) void OpenPrintForm(const char16_t* path) {
    const char* record = std::getenv("SHOP_PRINTC_RECORD");
    if (!record)
        return;
    std::u16string text(path);
    if (FILE* out = std::fopen(record, "wb")) {
        std::fwrite(text.data(), sizeof(char16_t), text.size(), out);
        std::fclose(out);
    }
    // The file's size, read through the path as the system's name (UTF-8 here).
    std::string name;
    for (char16_t unit : text) {
        // The shop's paths in tests are Basic Multilingual Plane characters.
        const auto c = static_cast<unsigned>(unit);
        if (c < 0x80) {
            name += char(c);
        } else if (c < 0x800) {
            name += char(0xC0 | (c >> 6));
            name += char(0x80 | (c & 0x3F));
        } else {
            name += char(0xE0 | (c >> 12));
            name += char(0x80 | ((c >> 6) & 0x3F));
            name += char(0x80 | (c & 0x3F));
        }
    }
    long size = -1;
    if (FILE* in = std::fopen(name.c_str(), "rb")) {
        std::fseek(in, 0, SEEK_END);
        size = std::ftell(in);
        std::fclose(in);
    }
    if (FILE* out = std::fopen((std::string(record) + ".size").c_str(), "w")) {
        std::fprintf(out, "%ld", size);
        std::fclose(out);
    }
}

static_assert(std::is_same_v<decltype(&OpenPrintForm), OpenPrintFormProc>, "the export as the console calls it");
