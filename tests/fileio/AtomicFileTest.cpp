#include "fileio/AtomicFile.h"
