// The byte stream is header-only; this unit keeps the library non-empty while the rest grows.
#include "linklib/bytestream.h"
