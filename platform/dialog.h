// Message boxes.
#pragma once

namespace platform {

// Shows a modal warning box and waits until it is closed. The text is in the
// Western (Latin-1) code page the engine's texts use.
void ShowWarningBox(const char* caption, const char* text);

}  // namespace platform
