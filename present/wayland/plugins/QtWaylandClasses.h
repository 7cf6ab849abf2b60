// SPDX-License-Identifier: MIT
#pragma once

// The private classes of Qt's Wayland client that the plugins derive from. From Qt 6.8 on they
// come from Qt's own headers, which the distribution ships (qt6-wayland-private-dev). For
// Qt 6.4, whose private headers Debian ships in no package, QtWaylandClient64.h declares them;
// tools/wayland-layout.sh checks those declarations against Qt's own headers from Debian's
// source package, class layout by class layout.

#ifdef ARDELUME_QT_WAYLAND_PRIVATE_HEADERS
#include <QtWaylandClient/private/qwaylandabstractdecoration_p.h>
#include <QtWaylandClient/private/qwaylandclientbufferintegration_p.h>
#include <QtWaylandClient/private/qwaylandclientbufferintegrationplugin_p.h>
#include <QtWaylandClient/private/qwaylanddecorationplugin_p.h>

#define ARDELUME_CLIENT_BUFFER_INTEGRATION_IID QWaylandClientBufferIntegrationFactoryInterface_iid
#define ARDELUME_DECORATION_IID QWaylandDecorationFactoryInterface_iid
#else
#include "QtWaylandClient64.h"
#endif
