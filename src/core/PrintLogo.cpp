#include "MervantaApp.h"

// One of the application's globals: start-up loads it, printed forms draw it.
CPicture g_printLogo;
