#include "ui/Picture.h"
#include "ui/print/PrintGrid.h"

// Start-up loads it, printed forms draw it.
CPicture g_printLogo;
