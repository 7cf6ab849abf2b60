#pragma once

#include "DrawingSurface.h"

#include <cstddef>

// The X server can read pixels only from memory that it maps itself, so the paint box keeps
// its canvas in an anonymous memory file rather than in its own storage: the server maps the
// same pages and shows a tick's picture straight from the canvas, without a copy.
class TCanvasMemory {
public:
    /// A black canvas in a memory file, or in private memory where no memory file can be made.
    TCanvasMemory();
    ~TCanvasMemory();
    TCanvasMemory(const TCanvasMemory&) = delete;
    TCanvasMemory& operator=(const TCanvasMemory&) = delete;

    TDrawingSurface& Surface() { return *Canvas; }
    const TDrawingSurface& Surface() const { return *Canvas; }

    /// The memory file that holds the canvas, or -1 when it lives in private memory.
    int Descriptor() const { return File; }
    /// Where the canvas's first pixel lies in the memory file, in bytes.
    std::size_t PixelOffset() const;

private:
    int File { -1 };
    void* Mapping { nullptr };
    std::size_t Size { 0 };
    TDrawingSurface* Canvas { nullptr };
};
