#pragma once

#include <initializer_list>

#include <sys/types.h>

namespace tesvel::fileio {

// Hidden files that an interrupted program must not leave behind. A signal given to
// removeTemporariesOn removes every registered file, then ends the process with that signal's
// own default action, so that whoever started it sees the signal. The registry is a few fixed
// slots and atomics, all a signal handler may touch.

// The files the registry holds at once.
inline constexpr int RegisteredAtOnce = 8;

// Opens `path` as ::open(path, flags, mode) does and, where that succeeds, registers the new
// file. No signal is acted on between the two: one that arrives meanwhile waits until the file
// is registered. With no free slot (RegisteredAtOnce files) or a path of PATH_MAX bytes or
// more, the file is made but not registered.
int openTemporary(const char* path, int flags, mode_t mode);

// Forgets the file at `path` once it is removed or renamed into place; remove first, then
// forget, so that no moment leaves it neither removed nor registered.
void forgetTemporary(const char* path) noexcept;

// From now on each of these signals removes the registered files and ends the process. A
// signal that is ignored when this is called stays ignored.
void removeTemporariesOn(std::initializer_list<int> endingSignals);

}  // namespace tesvel::fileio
