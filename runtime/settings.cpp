/*
 * Defines the single global projectSettings record for the runtime.
 */
#include "quendar/settings.h"

ProjectSettingsRecord projectSettings;
