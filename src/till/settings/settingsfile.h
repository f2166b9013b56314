// What the settings window writes into the till's settings file when "确定" is pressed, in one
// replacement of the file; and the check that comes before it.
#pragma once

#include "platform/inifile.h"
#include "till/tillsettings.h"

namespace shop::till {

// Two of the three shortcut labels (trimmed) are the same.
bool shortcutLabelsClash(const TillSettings& settings);

// Writes the keys the settings window owns (the three shortcut labels trimmed, with their key
// codes; printing, display, payment, search, rounding, SMS, window and hue switches; the
// printer) into `ini` as one replacement of the file. Every other key, section and comment stays
// as it was, spelled as it was. False when the file could not be written: it is then unchanged.
bool writeSettingsWindowKeys(IniFile& ini, const TillSettings& settings);

// One key written at once (a picture chosen or cleared). False when the file could not be written.
bool writeSettingNow(const QString& key, const QString& value);

// The message shown when the settings file could not be written.
QString settingsNotWrittenMessage();

} // namespace shop::till
