#include "MervantaApp.h"

CPicture g_printLogo;
