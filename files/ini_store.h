// The INI store: the one open INI file, parsed whole into sections of key/value entries
// when it is opened, and written back whole (only if something changed) when another
// INI file is opened or the program ends.
//
// Section names and keys match without regard to case and keep the letters they were
// first given. A write-back writes "[name]" and "key=value" lines ended by CR LF; comments,
// blank lines and sections without entries in the file as it was read do not survive it.
#pragma once

#include <cstdint>

#include "quendar/rt_array.h"
#include "quendar/rt_string.h"

struct IniEntry {
    RtString key;
    RtString value;
};

struct IniSection {
    RtString name;
    RtArray<IniEntry> entries;
};

struct IniStore {
    RtArray<IniSection> sections;  // in file order, then in order of creation
    RtString fileName;             // the open INI file; empty when none
    uint8_t dirty = 0;             // 1 when a value was stored or deleted since opening
    // 1 when a file of that name exists but could not be read: writing the store back
    // would replace what the file holds with what little the store has, so it is not.
    uint8_t fileUnreadable = 0;
};

extern IniStore iniStore;

// Writes the open file back if it changed (shutdown calls this). A memory file name is
// never written; a failed write leaves the file as it was and the store still changed.
void WriteBackIniFile();
