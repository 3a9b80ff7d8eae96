/// @file
/// The whole platform layer: every header of `taviru` except `taviru/component.h`, which a
/// component library includes.
#ifndef TAVIRU_TAVIRU_H
#define TAVIRU_TAVIRU_H

#include <taviru/device.h>
#include <taviru/loader.h>
#include <taviru/log.h>
#include <taviru/memory.h>
#include <taviru/status.h>
#include <taviru/timebase.h>
#include <taviru/types.h>
#include <taviru/version.h>

#endif
