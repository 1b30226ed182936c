#pragma once
// Internal to the GUI layer: the Qt side of the printer and of scaled canvases.

#include "platform/gui/Printers.h"

#include <QPointF>
#include <QRect>

class QPaintDevice;
class QPrinter;

// The Qt printer behind a printer object (the print dialogs set it up).
QPrinter* PrinterDevice(TPrinter* Printer);

// Binds Canvas to Device so that one logical unit covers ScaleX by ScaleY device pixels and
// logical (0, 0) lies at Origin (device pixels); drawing stays inside DeviceClip (device pixels)
// and LogicalClip (logical units).
void BindScaledCanvas(TCanvas* Canvas, QPaintDevice* Device, QPointF Origin, qreal ScaleX, qreal ScaleY,
                      const QRect& DeviceClip, const TRect& LogicalClip);
