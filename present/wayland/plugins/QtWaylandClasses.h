// SPDX-License-Identifier: MIT
#pragma once

// The private classes of Qt's Wayland client that the plugins derive from: Qt's own headers
// from Qt 6.8 on, and for Qt 6.4 the declarations of QtWaylandClient64.h.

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
