// SPDX-License-Identifier: MIT
#pragma once

#include "DrawingSurface.h"

#include <cstddef>

// Pixels in an anonymous memory file, which the X server can map for MIT-SHM and which goes
// away with the last process that maps it.
class TMemoryFile {
public:
    /// At least `bytes` bytes of zeros in a memory file, or in private memory where no memory
    /// file can be made.
    explicit TMemoryFile(std::size_t bytes);
    ~TMemoryFile();
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;

    void* Data() const { return Mapping; }
    /// The memory file, or -1 when the memory is private.
    int Descriptor() const { return File; }

private:
    int File { -1 };
    void* Mapping { nullptr };
    std::size_t Size { 0 };
};

/// The paint box's canvas in a memory file, so that the X server can show ticks straight from it.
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
    int Descriptor() const { return Memory.Descriptor(); }
    /// Where the canvas's first pixel lies in the memory file, in bytes.
    std::size_t PixelOffset() const;

private:
    TMemoryFile Memory { sizeof(TDrawingSurface) };
    TDrawingSurface* Canvas { nullptr };
};
