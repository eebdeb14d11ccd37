#pragma once

#include <QIcon>

// The program's icon from the desktop's icon theme, or the one built into the program where the
// theme has none.
QIcon programIcon();
