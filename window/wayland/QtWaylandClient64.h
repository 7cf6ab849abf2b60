// SPDX-License-Identifier: MIT
#pragma once

// The two classes of Qt 6.4's Wayland client through which a client-buffer integration
// plugin is made and loaded. Debian ships the library's private headers for no Qt 6.4
// package, so they are declared here, with the virtual functions in the order in which the
// library's own integrations and the loader use them. Only Qt 6.4 is built against these
// declarations (window/wayland/CMakeLists.txt), and the program selects the plugin only
// where Qt at run time is the version it was built with (window/WaylandBuffers.cpp).

#include <QObject>
#include <QString>
#include <QStringList>

class QPlatformOpenGLContext;
class QSurfaceFormat;
class QWindow;

namespace QtWaylandClient {
class QWaylandDisplay;
class QWaylandWindow;

class Q_DECL_IMPORT QWaylandClientBufferIntegration {
public:
    enum NativeResource { EglDisplay, EglConfig, EglContext };

    QWaylandClientBufferIntegration();
    virtual ~QWaylandClientBufferIntegration();

    virtual void initialize(QWaylandDisplay* display) = 0;
    virtual bool isValid() const = 0;
    virtual bool supportsThreadedOpenGL() const = 0;
    virtual bool supportsWindowDecoration() const = 0;
    virtual QWaylandWindow* createEglWindow(QWindow* window) = 0;
    virtual QPlatformOpenGLContext* createPlatformOpenGLContext(
        const QSurfaceFormat& format, QPlatformOpenGLContext* share) const
        = 0;
    virtual void* nativeResource(NativeResource resource) = 0;
    virtual void* nativeResourceForContext(NativeResource resource, QPlatformOpenGLContext* context) = 0;
};

// What Qt's object macro declares, by hand: the meta-object is the library's, not one of moc's.
class Q_DECL_IMPORT QWaylandClientBufferIntegrationPlugin : public QObject {
public:
    static const QMetaObject staticMetaObject;
    const QMetaObject* metaObject() const override;
    void* qt_metacast(const char* name) override;
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

    explicit QWaylandClientBufferIntegrationPlugin(QObject* parent = nullptr);
    ~QWaylandClientBufferIntegrationPlugin() override;

    virtual QWaylandClientBufferIntegration* create(const QString& key, const QStringList& parameters) = 0;
};
} // namespace QtWaylandClient

/// The interface id under which Qt 6.4's Wayland client looks for client-buffer integrations.
#define ARDELUME_CLIENT_BUFFER_INTEGRATION_IID "org.qt-project.Qt.WaylandClient.QWaylandClientBufferIntegrationFactoryInterface.5.3"
