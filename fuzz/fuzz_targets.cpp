/*
 * FuzzTargets builds the name-to-entry table once, on its first call, as a function-local static.
 * fuzz_main.cpp scans it for FUZZ_TARGET_NAME, and the first matching name wins.
 */
#include "fuzz/targets/targets.h"

const std::vector<FuzzTarget>& FuzzTargets() {
    static const std::vector<FuzzTarget> targets = {
        {"bmp", FuzzBmp},
        {"png", FuzzPng},
        {"jpeg", FuzzJpeg},
        {"image_loader", FuzzImageLoader},
        {"wav", FuzzWav},
        {"midi_length", FuzzMidiLength},
        {"ddd", FuzzDdd},
        {"ddda", FuzzDdda},
        {"world", FuzzWorld},
        {"ini", FuzzIni},
        {"line_file", FuzzLineFile},
        {"file_channel", FuzzFileChannel},
        {"media_pack", FuzzMediaPack},
        {"net_host", FuzzNetHost},
        {"net_client", FuzzNetClient},
        {"web_response", FuzzWebResponse},
        {"map_source", FuzzMapSource},
    };
    return targets;
}
