// A tool that includes a window.
#include "app/mainwindow/mdiMain.h"
#include <QtGui/QIcon>
