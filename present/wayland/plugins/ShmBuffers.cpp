// SPDX-License-Identifier: MIT
// A client-buffer integration for Qt 6.4's Wayland client with shared-memory buffers alone, so
// that the window gets Qt's client-side decorations without loading EGL.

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
