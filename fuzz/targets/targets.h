// The entries of the fuzz targets (fuzz/targets/*.cpp), listed in fuzz/fuzz_targets.cpp.
// Each answers 0, or -1 for an input it leaves to another target.
#pragma once

#include "fuzz/fuzz_support.h"

int FuzzBmp(const uint8_t* data, size_t size);
int FuzzPng(const uint8_t* data, size_t size);
int FuzzJpeg(const uint8_t* data, size_t size);
int FuzzImageLoader(const uint8_t* data, size_t size);
int FuzzWav(const uint8_t* data, size_t size);
int FuzzMidiLength(const uint8_t* data, size_t size);
int FuzzDdd(const uint8_t* data, size_t size);
int FuzzDdda(const uint8_t* data, size_t size);
int FuzzWorld(const uint8_t* data, size_t size);
int FuzzIni(const uint8_t* data, size_t size);
int FuzzLineFile(const uint8_t* data, size_t size);
int FuzzFileChannel(const uint8_t* data, size_t size);
int FuzzMediaPack(const uint8_t* data, size_t size);
int FuzzNetHost(const uint8_t* data, size_t size);
int FuzzNetClient(const uint8_t* data, size_t size);
int FuzzWebResponse(const uint8_t* data, size_t size);
int FuzzMapSource(const uint8_t* data, size_t size);
