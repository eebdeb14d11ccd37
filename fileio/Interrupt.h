#pragma once

#include <initializer_list>

#include <sys/types.h>

namespace tesvel::fileio {

// Hidden files that a program must not leave behind, however it ends. Once
// removeTemporariesOnExit is called, every registered file is removed on exit(), on an uncaught
// exception and on each ending signal given; a signal then ends the process with its own default
// action, so that whoever started it sees the signal. The registry is a few fixed slots and
// atomics, all a signal handler may touch.

// The files the registry holds at once.
inline constexpr int RegisteredAtOnce = 8;

// Opens `name` in the folder `folder` (AT_FDCWD, or a descriptor that stays open until the file
// is forgotten) as ::openat(folder, name, flags, mode) does and, where that succeeds, registers
// the new file. No signal is acted on between the two: one that arrives meanwhile waits until
// the file is registered. With no free slot (RegisteredAtOnce files) or a name of PATH_MAX bytes or
// more, the file is made but not registered. Once the program is ending without a signal, no
// file is made: -1 with errno ECANCELED.
int openTemporary(int folder, const char* name, int flags, mode_t mode);

// Forgets the file once it is removed or renamed into place; remove first, then forget, so that
// no moment leaves it neither removed nor registered.
void forgetTemporary(int folder, const char* name) noexcept;

// Call once, early in main. From then on exit() and an uncaught exception remove the registered
// files, and so does each of these signals before it ends the process; a signal that is ignored
// when this is called stays ignored. A file-size limit (SIGXFSZ) and a pipe's reader leaving
// (SIGPIPE) no longer end the process, which would leave the files: the write fails with EFBIG
// or EPIPE, as any failed write does.
void removeTemporariesOnExit(std::initializer_list<int> endingSignals);

}  // namespace tesvel::fileio
