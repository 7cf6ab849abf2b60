// SPDX-License-Identifier: MIT
// A client-buffer integration for Qt 6.4's Wayland client that offers no OpenGL at all, so
// that a window painted by the CPU into shared-memory buffers (all this program draws) gets
// Qt's client-side decorations without loading EGL. Qt 6.4 draws decorations only where a
// client-buffer integration exists and says it supports them; its only one is EGL's, which
// brings the GL driver and LLVM into memory for a window that never uses them.

#include "QtWaylandClasses.h"

namespace {
class TShmBuffers final : public QtWaylandClient::QWaylandClientBufferIntegration {
public:
    void initialize(QtWaylandClient::QWaylandDisplay*) override { }
    bool isValid() const override { return true; }
    bool supportsThreadedOpenGL() const override { return false; }
    bool supportsWindowDecoration() const override { return true; }
    // Qt asks for these only for OpenGL windows and contexts, which fail to be made.
    QtWaylandClient::QWaylandWindow* createEglWindow(QWindow*) override { return nullptr; }
    QPlatformOpenGLContext* createPlatformOpenGLContext(const QSurfaceFormat&, QPlatformOpenGLContext*) const override
    {
        return nullptr;
    }
    void* nativeResource(NativeResource) override { return nullptr; }
    void* nativeResourceForContext(NativeResource, QPlatformOpenGLContext*) override { return nullptr; }
};
} // namespace

class TShmBuffersPlugin final : public QtWaylandClient::QWaylandClientBufferIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ARDELUME_CLIENT_BUFFER_INTEGRATION_IID FILE "ShmBuffers.json")
public:
    QtWaylandClient::QWaylandClientBufferIntegration* create(const QString&, const QStringList&) override
    {
        return new TShmBuffers;
    }
};

#include "ShmBuffers.moc"
