// SPDX-License-Identifier: MIT
#pragma once

// The main window's caption and the geometry that its screenshots are judged by, in pixels
// at 96 dpi: the window itself and the end-to-end checks take them from here.

/// The window's caption.
inline constexpr const char* Form1Caption = "Ardelume - Version 1.0";
inline constexpr int Form1ClientWidth = 583;
inline constexpr int Form1ClientHeight = 657;
/// The drawing area's top-left corner in the client area.
inline constexpr int PaintBox1Left = 27;
inline constexpr int PaintBox1Top = 18;
