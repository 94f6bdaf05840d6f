// Facts about the machine and the user that programs may ask for: the OpenGL entry
// points, a machine number, the battery, the local time, the user's language setting
// and documents folder.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// True when the current OpenGL context has an entry point of that name. False without
// a current context.
bool GlEntryPointKnown(const char* name);

// A 32-bit number that stays the same for this machine: the first eight hex digits
// of the machine id (/etc/machine-id, else D-Bus's copy). False when neither is readable.
bool MachineSerial(uint32_t& serial);
// The same, read from one given file.
bool ReadMachineSerial(const std::string& path, uint32_t& serial);

// The charge of the batteries that power the machine in percent (0 to 100), or -1 when
// it has none. powerSupplyFolder is the kernel's list of power supplies.
int BatteryPercent(const std::string& powerSupplyFolder = "/sys/class/power_supply");

struct LocalDateTime {
    int year;
    int month;   // 1 to 12
    int day;     // 1 to 31
    int hour;
    int minute;
    int second;
};
LocalDateTime LocalTimeNow();

// The locale that decides the language of messages: the first set one of LC_ALL,
// LC_MESSAGES and LANG (for example "de_DE.UTF-8"); empty when none is set.
std::string MessagesLocale();

// The user's documents folder from the XDG user folders (user-dirs.dirs in
// $XDG_CONFIG_HOME, else ~/.config), else $XDG_DOCUMENTS_DIR, else the home folder;
// empty when not even a home folder is known.
std::string DocumentsFolder();

}  // namespace platform
