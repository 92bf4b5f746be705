/**
 * @file
 * The library's version.
 */
#ifndef VYXKQ_VERSION_H
#define VYXKQ_VERSION_H

#include "types.h"

/**
 * @defgroup version Version
 * @{
 */

/** Identifies the library. */
typedef struct VersionRecord {
  int32_t major;         /**< Major version. */
  int32_t minor;         /**< Minor version. */
  int32_t update;        /**< Update number. */
  uint32_t revision;     /**< Source revision. */
  char targetCode[4];    /**< Code of the processor target, padded with zero bytes. */
  const char* name;      /**< Name and processor target. */
  const char* version;   /**< The four numbers as text. */
  const char* buildDate; /**< Date of the release. */
} VersionRecord;

/** Returns the address of the library's constant version record; never null. */
VYX_API const VersionRecord* vyxkqGetLibVersion(void);

/** @} */

#endif
