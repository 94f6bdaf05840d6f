// The smallest program on the engine: a few runtime values, one line out, END.
#include "quendar.h"

int main() {
    RtString greeting = "HopTrail engine ";
    greeting += 1;
    greeting += ": ";
    RtArray<RtString> words;
    int32_t count = SplitString("strings, arrays and errors", words, ", ");
    for (int32_t i = 0; i < count; ++i) {
        greeting += words.At(i);
        if (i + 1 < count) greeting += " ";
    }
    ConsoleWrite(greeting + "\n");
    EndProgram();
}
