// File commands: eight numbered file channels (0 to 7) that read and write typed
// little-endian values, byte counts and text lines, and one-shot file commands.
//
// A channel number outside 0..7 ends the program with error 7. Reading past the end of a
// disk file, reading or writing a closed channel and writing a memory file end it with
// error 3. A failed open only records error 3 and answers 0.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

// Channels.
int32_t GenFile();                                              // lowest free channel, or -1
int32_t OpenFile(int32_t channel, const RtString& name, int32_t mode);  // mode >0 read, 0 write, <0 append; 1 or 0
void CloseFile(int32_t channel);                                // closing a closed channel does nothing

// Typed reads (little-endian).
void ReadByte(int32_t channel, int32_t& value);     // signed 8-bit
void ReadWord(int32_t channel, int32_t& value);     // signed 16-bit
void ReadLong(int32_t channel, int32_t& value);     // signed 32-bit
void ReadUByte(int32_t channel, int32_t& value);    // 0..255
void ReadUWord(int32_t channel, int32_t& value);    // 0..65535
void ReadULong(int32_t channel, int32_t& value);    // the same 32 bits as ReadLong
void ReadFloat(int32_t channel, double& value);     // IEEE single
void ReadDouble(int32_t channel, double& value);    // IEEE double

// Text reads.
// Exactly count bytes, zeros included; a memory file pads a read cut by its end with
// zeros, at most 64 KiB past it (a count reaching further fails as on a disk file).
void ReadStr(int32_t channel, RtString& text, int32_t count);
void ReadLine(int32_t channel, RtString& text);                // up to LF (CR before it dropped), at most 1024
void ReadLineNumber(int32_t channel, double& value);           // a line read as atof reads it
void ReadLineInteger(int32_t channel, int32_t& value);         // a line read as atoi reads it

// Typed writes (little-endian).
void WriteByte(int32_t channel, int32_t value);     // low 8 bits
void WriteWord(int32_t channel, int32_t value);     // low 16 bits
void WriteLong(int32_t channel, int32_t value);     // 32 bits
void WriteUByte(int32_t channel, int32_t value);    // low 8 bits
void WriteUWord(int32_t channel, int32_t value);    // low 16 bits
void WriteULong(int32_t channel, int32_t value);    // 32 bits
void WriteFloat(int32_t channel, double value);     // IEEE single
void WriteDouble(int32_t channel, double value);    // IEEE double

// Text writes.
void WriteStr(int32_t channel, const RtString& text);   // the bytes, no terminator
void WriteLine(int32_t channel, const RtString& text);  // the bytes, then CR LF

// Position.
int32_t FilePosition(int32_t channel);                            // the read position
void FileSeek(int32_t channel, int32_t offset, int32_t mode);     // mode 0 start, >0 current, <0 end
int32_t EndOfFile(int32_t channel);                               // 1 at or past the end, or not reading

// One-shot commands (names are taken as given; FileExists also finds the program's packed files).
int32_t FileLength(const RtString& name);                          // size in bytes; 0 and error 3 when missing
int32_t FileExists(const RtString& name);                          // 1 or 0; 1 for every "mem://" name and packed file
void CopyFile(const RtString& source, const RtString& destination);  // error 3 when either cannot be opened
