#pragma once
// Qt's raster engine hands any fill, line or image scale taller than about a
// hundred rows to the global thread pool in pieces and waits for them. On the
// GUI thread that turns a scroll bar or a background of a few hundred
// microseconds into wake-ups of idle processors (costly on virtual machines and
// laptops that park their cores) and a wait on whatever else the pool runs: a
// jump to the end of a document waited a millisecond on average, and up to 9 ms
// when a pool thread was starting. After this call the GUI thread paints on its
// own; other threads still split large work as before.

namespace platform {

void keepPaintingOnGuiThread();

} // namespace platform
