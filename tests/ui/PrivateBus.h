#pragma once

#include <QString>

// A session bus of the tests' own: a dbus-daemon on a socket in a fresh folder that knows no
// services to start, so that a name nobody owns stays unowned, whatever the machine has
// installed. It is started once per test program, before anything asks for the session bus,
// and ends with the program; the daemon is told to end with it even after a crash.
//
// Starts the bus on first use and points DBUS_SESSION_BUS_ADDRESS at it. Its address, or empty
// where dbus-daemon could not be started.
QString privateSessionBus();
