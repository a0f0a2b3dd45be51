// The application icon, drawn by the program's own canvas code.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

// A size x size icon; the caller owns the reference. nullptr on failure.
GdkPixbuf* makeappicon(int size);
