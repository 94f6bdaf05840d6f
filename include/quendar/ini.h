// INI files: one INI file is open at a time; its values are read and stored by section
// and key (both matched without regard to case). Changes reach the disk when the next
// INI file is opened or the program ends.
#pragma once

#include "quendar/rt_string.h"

void IniOpen(const RtString& fileName);    // writes back the open file if changed, then reads this one
RtString IniGet(const RtString& section, const RtString& key, const RtString& defaultValue);  // the value, or defaultValue
void IniPut(const RtString& section, const RtString& key, const RtString& value);  // stores; an empty value deletes the key, an empty key the section
