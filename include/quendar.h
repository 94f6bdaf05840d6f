// The one header a program of the language includes: every engine command.
#pragma once

#include "quendar/rt_string.h"
#include "quendar/runtime_errors.h"
#include "quendar/rt_array.h"
#include "quendar/services.h"
#include "quendar/lifecycle.h"
#include "quendar/display.h"
#include "quendar/sprites.h"
#include "quendar/drawing.h"
#include "quendar/input.h"
#include "quendar/files.h"
#include "quendar/file_system.h"
#include "quendar/platform.h"
#include "quendar/ini.h"
#include "quendar/line_files.h"
#include "quendar/net.h"
#include "quendar/sound.h"
