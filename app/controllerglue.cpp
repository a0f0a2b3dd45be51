// The controller's calls into the editor and the flight.
#include "app/controller.h"
#include "app/mybitmapwin.h"

void redraweditor(amybitmapwin&) {}
void relayouteditor(amybitmapwin&) {}
void startflightfromeditor(amybitmapwin&) {}
