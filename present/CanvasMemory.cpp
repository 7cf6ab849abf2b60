// SPDX-License-Identifier: MIT
#include "CanvasMemory.h"

#include <new>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
std::size_t WholePages(std::size_t bytes)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

/// Whether the process may make a file of `bytes`. Growing a memory file past the file-size
/// limit does not fail: the kernel kills the process with SIGXFSZ (and a core dump) first.
bool FileSizeAllowed(std::size_t bytes)
{
    rlimit limit {};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= bytes;
}
} // namespace

TMemoryFile::TMemoryFile(std::size_t bytes)
    : Size(WholePages(bytes))
{
    if (FileSizeAllowed(Size))
        File = memfd_create("ardelume-canvas", MFD_CLOEXEC);
    if (File >= 0 && ftruncate(File, static_cast<off_t>(Size)) == 0)
        Mapping = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, File, 0);
    if (!Mapping || Mapping == MAP_FAILED) {
        // Without a memory file the memory still works; only the X server cannot map it.
        if (File >= 0)
            close(File);
        File = -1;
        Mapping = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (Mapping == MAP_FAILED)
            throw std::bad_alloc();
    }
}

TMemoryFile::~TMemoryFile()
{
    munmap(Mapping, Size);
    if (File >= 0)
        close(File);
}

TCanvasMemory::TCanvasMemory()
    : Canvas(new (Memory.Data()) TDrawingSurface())
{
}

TCanvasMemory::~TCanvasMemory() { Canvas->~TDrawingSurface(); }

std::size_t TCanvasMemory::PixelOffset() const
{
    return static_cast<std::size_t>(
        reinterpret_cast<const char*>(Canvas->Bits()) - static_cast<const char*>(Memory.Data()));
}
