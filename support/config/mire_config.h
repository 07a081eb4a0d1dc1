/*
 * Configuration and installation paths: configuration files, device names from an
 * identifier database, operating-system detection.
 *
 * Narrow text in this subsystem is in the system's ANSI code page on Windows and in the
 * file system's bytes elsewhere; file names are handed to the system as they stand.
 */
#ifndef MIRE_CONFIG_H
#define MIRE_CONFIG_H

#include "mire_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * ---- Configuration files ----
 *
 * A configuration file holds key=value lines. Every call opens the file, scans it from the
 * top and closes it again; nothing is kept between calls, and calls may run on several
 * threads at once. The file is read as text: a carriage return directly before a line feed
 * is dropped, and a Ctrl-Z character (0x1A) ends the file, on every platform alike.
 *
 * Lines are read with a line buffer of 8451 bytes: a line of more than 8450 characters
 * (its line feed included) is taken in pieces of 8450, each parsed as a line of its own. A
 * zero byte ends the text of the piece it stands in. Leading spaces and tabs are skipped; a
 * line whose first other character is ';' or '#' is a comment; any other line with an '='
 * is an entry, whose key runs from its first non-blank character to the first '=' (blanks
 * before the '=' belong to the key) and whose value is the rest. Lines without '=' and
 * section headers are ignored. Keys are compared exactly, case included. The value loses
 * its leading spaces and tabs, one trailing line feed, then its trailing spaces and tabs;
 * nothing else (quotes, ';', '#', further '=') is removed. The first matching line wins.
 */

/* Reads the value of `key` from the file `path`.
 * Returns a new text from the layer's heap, released by the caller with MireFree: a copy
 * of the value found (an entry with nothing after '=' gives an empty text); else a copy of
 * `defaultValue` when the file cannot be opened, a read fails, or no entry matches; else
 * NULL when there is no default. NULL also when `key` is absent, or when memory runs out
 * (even with a default). An absent or empty `path` is a file that cannot be opened.
 * On Windows the file is opened with read sharing only: a file that another program holds
 * open for writing is not read, and the default is returned. Elsewhere no such sharing
 * rule exists and the file is read whoever else has it open. Blocks for the file's
 * reading only. */
MIRE_API char* MireReadConfigValue(const char* path, const char* key, const char* defaultValue);

/*
 * ---- Device names ----
 *
 * The identifier database is a text file read as configuration files are (above: text
 * reading, the 8451-byte line buffer and its pieces). Each line is cut at its first ';',
 * carriage return, line feed or zero byte; the rest is split at tabs into tokens (runs of
 * tabs count as one separator), of which the first 16 are looked at. Lines of fewer than
 * three tokens are ignored. Token 1 is the record letter, compared without regard to case:
 * V vendor, D device, O subsystem vendor, S subsystem; token 2 the identifier, read as up
 * to four hexadecimal digits after optional spaces (further characters of the token are
 * not read); token 3 the name. A record line whose identifier does not start with a
 * hexadecimal digit matches nothing, and neither do the records nested in it. Records nest
 * by their order: D lines belong to the last V line, O lines to the last D line, S lines to
 * the last O line.
 */

/* Looks up the vendor's name and the most specific name of a device: the name of its
 * subsystem line when the file holds one for `subVendorId` and `subDeviceId`, else that of
 * a subsystem-vendor line for `subVendorId`, else the device line's own name. The four
 * identifiers are compared on their low 16 bits. The file is read afresh by every call,
 * up to the next vendor line after the vendor's and the next device line after the
 * device's; it is opened as configuration files are (read sharing only on Windows).
 *
 * `vendorName` and `deviceName` are the caller's buffers; *vendorNameSize and
 * *deviceNameSize are, in, their capacities in bytes. Both buffers are emptied first (a
 * capacity of 0 leaves a buffer untouched). A name is copied cut to its buffer: at most
 * capacity - 1 bytes, terminated, never past the capacity; the lookup goes on as if the
 * whole name had been copied. Out, on every return, each size holds the length of the name
 * in its buffer without the terminator (0 when none was copied).
 *
 * MIRE_OK            the vendor and the device were both found;
 * MIRE_E_NOT_FOUND   the file cannot be opened or read, or lacks the vendor or the device;
 *                    the names found so far stay in the buffers (the vendor's name when
 *                    only the device is missing);
 * MIRE_E_NO_MEMORY   the line buffer could not be had; both buffers are empty;
 * MIRE_E_BAD_PARAMETER a buffer, a size or `fileName` is absent, or `fileName` is empty;
 *                    the buffers are left untouched and each size given is set to 0. */
MIRE_API MireStatus MireLookupDeviceNames(uint32_t vendorId, uint32_t deviceId,
                                          uint32_t subVendorId, uint32_t subDeviceId,
                                          const char* fileName, char* vendorName,
                                          uint32_t* vendorNameSize, char* deviceName,
                                          uint32_t* deviceNameSize);

/*
 * ---- Operating-system detection ----
 *
 * Both questions read only the system's state and may be asked from any thread; every
 * failure (registry, missing function, allocation) answers no. Off Windows there are no
 * Terminal Services and no remote sessions in this sense: both answer 0.
 */

/* Non-zero when Terminal Services are installed, so that several sessions may run at once:
 * on Windows NT 4 and earlier when the "ProductSuite" list names "Terminal Server", on
 * later versions when the version API reports the Terminal suite; 0 on the Windows 9x
 * family and where the version functions cannot be found. */
MIRE_API int32_t MireIsTerminalServer(void);

/* Non-zero when the calling process runs in a remote session (the system metric
 * SM_REMOTESESSION on Windows). */
MIRE_API int32_t MireIsRemoteSession(void);

#ifdef __cplusplus
}
#endif

#endif /* MIRE_CONFIG_H */
