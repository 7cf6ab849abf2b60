// SPDX-License-Identifier: MIT
#pragma once

// Qt 6.4's Wayland client classes through which its plugins are made and loaded, with their
// virtual functions in the library's order, for the Qt 6.4 build alone; Debian ships no private
// headers for it, and tools/wayland-layout.sh checks these against Qt's own.

#include <QEventPoint>
#include <QMargins>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QPlatformOpenGLContext;
class QSurfaceFormat;
class QWindow;

namespace QtWaylandClient {
class QWaylandDisplay;
class QWaylandInputDevice;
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
        const QSurfaceFormat& format, QPlatformOpenGLContext* share) const = 0;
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

/// A window's client-side decoration: Qt asks it for its margins around the window's content,
/// lets it paint them into the window's buffer, and hands it the pointer and touch input that
/// falls on them.
class Q_DECL_IMPORT QWaylandAbstractDecoration : public QObject {
public:
    enum MarginsType { Full, ShadowsExcluded, ShadowsOnly };

    static const QMetaObject staticMetaObject;
    const QMetaObject* metaObject() const override;
    void* qt_metacast(const char* name) override;
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

    QWaylandAbstractDecoration();
    ~QWaylandAbstractDecoration() override;

    virtual QMargins margins(MarginsType type = Full) const = 0;
    virtual bool handleMouse(QWaylandInputDevice* input, const QPointF& local, const QPointF& global,
        Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
        = 0;
    virtual bool handleTouch(QWaylandInputDevice* input, const QPointF& local, const QPointF& global,
        QEventPoint::State state, Qt::KeyboardModifiers modifiers)
        = 0;

protected:
    virtual void paint(QPaintDevice* device) = 0;

    QWindow* window() const;
    void startMove(QWaylandInputDevice* input, Qt::MouseButtons buttons);
    bool isLeftClicked(Qt::MouseButtons buttons);
    bool isLeftReleased(Qt::MouseButtons buttons);
    void setMouseButtons(Qt::MouseButtons buttons);
};

class Q_DECL_IMPORT QWaylandDecorationPlugin : public QObject {
public:
    static const QMetaObject staticMetaObject;
    const QMetaObject* metaObject() const override;
    void* qt_metacast(const char* name) override;
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

    explicit QWaylandDecorationPlugin(QObject* parent = nullptr);
    ~QWaylandDecorationPlugin() override;

    virtual QWaylandAbstractDecoration* create(const QString& key, const QStringList& parameters) = 0;
};
} // namespace QtWaylandClient

/// The interface ids under which Qt 6.4's Wayland client looks for client-buffer integrations
/// and for decorations.
#define ARDELUME_CLIENT_BUFFER_INTEGRATION_IID                                                                         \
    "org.qt-project.Qt.WaylandClient.QWaylandClientBufferIntegrationFactoryInterface.5.3"
#define ARDELUME_DECORATION_IID "org.qt-project.Qt.WaylandClient.QWaylandDecorationFactoryInterface.5.4"
