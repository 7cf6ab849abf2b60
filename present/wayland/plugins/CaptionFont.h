// SPDX-License-Identifier: MIT
#pragma once

// The form hands its font to the Wayland dialog frame, which draws the caption in its family:
// a decoration plugin knows the window only as a QWindow, and the painter's default font is
// whatever the system's fontconfig gives first (a monospaced one, in a minimal system).

/// The QWindow property that holds the form's QFont.
inline constexpr const char* CaptionFontProperty = "ardelumeCaptionFont";
