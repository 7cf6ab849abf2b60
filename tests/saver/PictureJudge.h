// SPDX-License-Identifier: MIT
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

// Judges what an X window shows while the program draws the fire into it, for the tests of
// drawing into windows that are not the program's own.

/// Where the picture must lie in a target: a square of Side pixels at (Left, Top) in a
/// Width x Height window.
struct TExpected {
    int Width, Height, Side, Left, Top;
};

/// What is wrong with a picture read back from a target, or nothing when it is right (for
/// pictures at least as large as the canvas, which show every cell): black around the
/// square; in it every scaled pixel the colour of the cell under its centre (nearest
/// neighbour, no smoothing, CellMap.h), every cell a colour of the table, and the fire burning
/// (the band lit across its width, the balls' rings yellow to white).
std::string JudgePicture(const std::vector<std::uint32_t>& shot, const TExpected& expected);

/// What the X server shows in the window, 0xRRGGBB per pixel, row by row; empty if it cannot be read.
std::vector<std::uint32_t> ReadBack(xcb_connection_t* connection, std::uint32_t window, int width, int height);

/// Reads the window back until it shows the picture `expected` describes, for at most 20 s
/// (the balls need a moment to light the fire); what was wrong with the last look if it never did.
/// `last`, if given, receives the last picture read.
std::string WaitForPicture(xcb_connection_t* connection, std::uint32_t window, const TExpected& expected,
    std::vector<std::uint32_t>* last = nullptr);
