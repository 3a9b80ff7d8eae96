/// @file
/// The whole library: every public header of zoraku.
///
/// The headers are C++11: a caller compiles them with -std=c++11 or later, and they need no
/// C++ standard library (`taviru/language.h`).
#ifndef ZORAKU_ZORAKU_H
#define ZORAKU_ZORAKU_H

#include <zoraku/bus.h>
#include <zoraku/containers.h>
#include <zoraku/environment.h>
#include <zoraku/filesystem.h>
#include <zoraku/module.h>
#include <zoraku/numeric.h>
#include <zoraku/status.h>
#include <zoraku/timing.h>
#include <zoraku/types.h>
#include <zoraku/version.h>

#endif
