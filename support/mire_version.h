/**
 * @file
 * @ingroup base
 *
 * The version of these headers, for tests at compile time:
 *
 *     #if MIRE_VERSION_NUMBER >= 5010000   (5.10.0 or later)
 *
 * MireGetVersionMajor, MireGetVersionMinor and MireGetVersionPatch answer the version of the
 * library a program runs with; a program built against these headers runs with any library of
 * the same major version and a minor version at least as high. This header holds macros only,
 * so resource scripts include it too; the build takes the project's version from it.
 */
#ifndef MIRE_VERSION_H
#define MIRE_VERSION_H

/** @addtogroup base
 * @{
 */

/** The major version of these headers. */
#define MIRE_VERSION_MAJOR 5
/** The minor version of these headers. */
#define MIRE_VERSION_MINOR 9
/** The patch level of these headers. */
#define MIRE_VERSION_PATCH 3

/** The version as "major.minor.patch". */
#define MIRE_VERSION_STRING "5.9.3"

/** One number that orders versions: major * 1000000 + minor * 1000 + patch. */
#define MIRE_VERSION_NUMBER \
    (MIRE_VERSION_MAJOR * 1000000 + MIRE_VERSION_MINOR * 1000 + MIRE_VERSION_PATCH)

/** @} */

#endif /* MIRE_VERSION_H */
