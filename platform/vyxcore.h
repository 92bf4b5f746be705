// The companion core library: what vyxKQ needs to know about the machine.
#pragma once

#include "vyxkq/types.h"

#ifndef _WIN32
#define VYXCORE_API __attribute__((visibility("default")))
#elif defined(vyxcore_EXPORTS)
#define VYXCORE_API __declspec(dllexport)
#else
#define VYXCORE_API __declspec(dllimport)
#endif

// Writes the size in bytes of the largest processor cache. Fails, writing nothing, if the processor does not tell.
extern "C" VYXCORE_API Status vyxGetMaxCacheSizeB(int* pSize);
