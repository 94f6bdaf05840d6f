/*
 * The engine-wide hook table, every hook null until SetAudioHost copies one in.
 */
#include "audio/audio_host.h"

AudioHost audioHost;

void SetAudioHost(const AudioHost& host) { audioHost = host; }
