/**
 * @file
 * @defgroup config config
 *
 * Configuration and installation paths: the install paths of the maker's products from the
 * registry and the environment with their cache and path token, configuration files, path
 * composition and file helpers, language mapping, device names from an identifier
 * database, operating-system detection.
 *
 * Narrow text in this subsystem is in the system's ANSI code page on Windows and in the
 * file system's bytes elsewhere; file names are handed to the system as they stand.
 *
 * @see @ref md_docs_config "docs/config.md": how the operations fit together, with an example and
 * the platforms side by side.
 * @{
 */
#ifndef MIRE_CONFIG_H
#define MIRE_CONFIG_H

#include "mire_base.h"
#include "mire_ipc.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @name Product install paths
 * Paths use the system's separator: the backslash on Windows, "/" elsewhere (wherever this
 * section speaks of "the separator"). Texts are narrow; sizes are byte counts including the
 * terminator.
 *
 * The registry is HKEY_LOCAL_MACHINE on Windows. Elsewhere it is a registry-export text
 * file, "/etc/mire/registry.reg" or the file that the variable MIRE_REGISTRY_FILE names
 * (docs/config.md gives the accepted form); it is read afresh at every lookup.
 * @{
 */

/** Product identifiers; seven are known: -1 (the product family's directory), 33, 34, 35,
 * 44, 45 and 88. */
typedef int32_t MireProductId;

/** Path kinds: 2, 4, 8, 16, 32, 64. Kinds 2 and 32 share one path. */
typedef uint32_t MirePathKind;

/** Reads the installation directory of `product` from the registry, afresh at every call:
 * the value "InstallPath", else "TlInstallPath", of the product's key below
 * "SOFTWARE\Corvane Computer Corporation" (REG_SZ as stored, REG_EXPAND_SZ with its
 * environment references expanded; any other type cannot be read), with one trailing
 * separator removed. Product -1 is the "Tessaline\Shared" directory, else the parent of the
 * "Corvane KIVR" directory, else that of "Tessaline\Brindlecore"; product 45 is the parent
 * of the "Tessaline\Brindlecore" directory followed by the separator and "shared". `kind` is
 * not looked at. A value is read into 512 bytes and a directory has at most 255 UTF-16
 * units after expansion. A directory that is empty, or only one separator, names no
 * directory: its key yields none, so the family lookup goes on to its next key and nothing
 * is composed from it. On linux the parent of a top-level directory is the root ("/opt/x"
 * is one level below "/", product 45 of "/x" is "/shared"). The text is converted into the
 * ANSI code page (the locale's character set elsewhere) without substitutes.
 *
 *     MIRE_OK               *size becomes the bytes written, terminator included;
 *     MIRE_E_BAD_PARAMETER  `product` is not one of the seven; nothing is written;
 *     MIRE_E_SYSTEM         no key yields a directory, a value is too long, the expansion
 *                           fails, a character has no exact form in the code page, or the
 *                           result does not fit *size bytes (also product 45's composed text):
 *                           the buffer holds an empty text and *size is 0, or, when a key
 *                           holds neither value readably, the byte count the registry reported
 *                           for "TlInstallPath". An absent buffer or size, or a *size of 0,
 *                           fails the same way with nothing written (*size 0 when given).
 */
MIRE_API MireStatus MireReadProductInstallPath(MireProductId product, MirePathKind kind,
                                               char* buffer, uint32_t* size);

/** Removes one trailing separator from a non-empty text and, when `size` is given, sets it
 * to the new length plus one. An absent text is ignored. */
MIRE_API void MireTrimTrailingSeparator(char* text, uint32_t* size);

/** Cuts the text at its last separator (the separator and all after it go) unless there is
 * none or it is the first character, and then sets *size (when given) to the new length
 * plus one. On linux a separator in the first place is the root directory, which stays:
 * "/opt" is cut to "/" (on Windows "\opt" stays as it is). An absent text is ignored. Both
 * operations work on bytes: in double-byte code pages a separator byte may be the second byte of a
 * character. */
MIRE_API void MireCutLastPathComponent(char* text, uint32_t* size);

/** @} */

/**
 * @name Install-path cache and token
 * The cache holds five paths for each of the seven products, taken once from the
 * environment and the registry. Product p's row has a key (-1 "veru", 33 "tabo", 34
 * "TLBrindlecore", 44 "zuna", 88 "yefl", 45 "mirelib", 35 "Gaugework"); the variable
 * `<key>installpath`, looked up with the key in lower case and then in upper case, gives the
 * path of kinds 2 and 32 when it is set and not empty (an empty lower-case variable sends
 * the lookup to the registry at once; a value of more than 255 bytes counts as unset). The
 * registry gives the paths of kinds 2 and 32 otherwise, and those of kinds 64, 4, 8 and 16,
 * each of which falls back to the path of kind 2. On Windows variable names ignore case, so
 * both look-ups find the same variable.
 *
 * Queries and reloads are serialised by a process-private mutex; MireInitInstallPaths and
 * MireTermInstallPaths must run before and after every other use from other threads.
 * @{
 */

/** Creates the cache lock and loads the cache: 1 after a complete load, 0 when the lock
 * cannot be created or the load fails (memory). A failed start leaves nothing behind (no
 * lock, no cache), so it needs no MireTermInstallPaths. Called again while started, it keeps
 * the lock and loads the cache afresh, as MireReloadInstallPaths does. */
MIRE_API MireBool16 MireInitInstallPaths(void);

/** Frees the cache and closes its lock. */
MIRE_API void MireTermInstallPaths(void);

/** Frees and reloads the cache under its lock; 1 after a complete load, else 0 with the
 * cache empty. */
MIRE_API MireBool16 MireReloadInstallPaths(void);

/** The cached path of `product` and `kind`. When the cache is not loaded, the product is not
 * in it or its path of that kind is empty, the whole cache is reloaded once and the query
 * asked again.
 *
 *     MIRE_OK                 the path is copied into `buffer`, *size is its length plus one;
 *     MIRE_E_BUFFER_TOO_SMALL *size is less than the path needs: *size becomes the need (a
 *                             size query: absent buffer, *size 0);
 *     MIRE_E_FAILED           no such product or no path of that kind, also after the reload;
 *                             *size 0 when the cache was not loaded or the path is empty;
 *     MIRE_E_INVALID_STATE    the cached directory no longer exists (no reload), *size 0;
 *     MIRE_E_BAD_PARAMETER    the kind is none of the six (*size unchanged), or `size` is
 *                             absent (nothing written).
 *
 * The buffer's first byte is set to 0 first when *size is not 0. */
MIRE_API MireStatus MireGetInstallPath(MireProductId product, MirePathKind kind, char* buffer,
                                       uint32_t* size);

/** Copies `text` into `buffer` with its first "@tlinstallpath@" (any case) replaced by the
 * path of kind 2 of product -1; the rest keeps its case and a second token stays.
 * MIRE_OK (*size the bytes written), MIRE_E_BUFFER_TOO_SMALL (*size the need),
 * MIRE_E_BAD_PARAMETER for an absent text or size (*size 0 when given) or an absent buffer
 * that would have been written (*size 0), MIRE_E_SYSTEM for a text of 255 characters or
 * more (*size 0), or the status of the path query (*size 0). */
MIRE_API MireStatus MireExpandInstallPathToken(const char* text, char* buffer, uint32_t* size);

/** The product of the row whose key equals `key` without regard to case; 0 for an absent or
 * unknown key. */
MIRE_API MireProductId MireGetProductIdByKey(const char* key);

/** A heap copy of the product's row key (released with MireFree), or NULL for an unknown
 * product or when memory runs out. */
MIRE_API char* MireGetProductKey(MireProductId product);

/** A lock over the mutexes of the interprocess layer: NULL for an absent name, else
 * MireCreateMutexEx(name, 0). */
MIRE_API MireObject* MireCreateLock(const char* name);

/** Takes a lock: MIRE_E_BAD_PARAMETER for an absent lock; waits without limit when `wait` is
 * 1 and only tries otherwise; the status is MireLockMutex's; `reserved` is not used. */
MIRE_API MireStatus MireAcquireLock(MireObject* lock, uint32_t reserved, MireBool16 wait);

/** Releases a lock: MIRE_OK for an absent lock, else MireUnlockMutex's status. */
MIRE_API MireStatus MireReleaseLock(MireObject* lock);

/** Closes a lock; ignores an absent lock. */
MIRE_API void MireCloseLock(MireObject* lock);

/** @} */

/**
 * @name Language mapping
 * Ten languages have tags: 1033 "en_US", 1031 "de", 1036 "fr", 1034 "es", 1041 "ja", 2052
 * "zh", 1028 "zh_TW", 2066 "ko", 1046 "pt_BR", 2057 "en_GB". No other identifier has a tag,
 * not even another variant of the same language. The tags are fixed texts, not freed.
 * @{
 */

/** The system's default language identifier: GetSystemDefaultLangID on Windows; elsewhere
 * from the first set and non-empty of LC_ALL, LC_MESSAGES, LANG (see docs/config.md). */
MIRE_API uint32_t MireGetSystemLanguageId(void);

/** The identifier's tag, or "en_US" for an identifier without one. */
MIRE_API const char* MireLanguageTagFromId(uint32_t languageId);

/** The identifier of a tag, which must equal one of the ten exactly (case included):
 * *status becomes 0. Any other or an absent tag gives 1033 with *status -1. An absent
 * status is not written. */
MIRE_API uint32_t MireLanguageIdFromTag(const char* tag, int32_t* status);

/** A heap copy of the system language's tag (released with MireFree), or NULL when memory
 * runs out. */
MIRE_API char* MireGetSystemLanguageTag(void);

/** @} */

/**
 * @name Path composition and file helpers
 * Heap results are released with MireFree; absent out-parameters are not written.
 * @{
 */

/** The first existing one of these paths, as a new 256-byte heap block:
 *   base/productDir/tag/subDir/fileName, where the tag's first "_" is a separator, so
 *   "en_US" names the nested directory en/US;
 *   base/productDir/lang/subDir/fileName with the tag cut before its "_" (only if it has
 *   one);
 *   base/productDir/subDir/fileName;
 * each with the system's separator. An absent base stands for "."; an absent tag for the
 * system language's tag. A path that does not fit 256 bytes is skipped. NULL when none
 * exists, when productDir, subDir or fileName is absent, when the tag has more than 8
 * characters, or when memory runs out. */
MIRE_API char* MireFindLocalizedFile(const char* baseDir, const char* productDir,
                                     const char* languageTag, const char* subDir,
                                     const char* fileName);

/** The product's install path of that kind (MireGetInstallPath) followed by the separator
 * and subDir (when given and not empty) and the separator and fileName, as a new heap
 * text; NULL when fileName is absent, the path cannot be had, or memory runs out. */
MIRE_API char* MireBuildInstallFilePath(MireProductId product, MirePathKind kind,
                                        const char* subDir, const char* fileName);

/** A string list (zero-terminated strings ended by an empty one) joined into one text with
 * `separator` between the strings. *count becomes the number of separators, *length the
 * result's length plus one. NULL, count 0 and length 0 for an absent or empty list or when
 * memory runs out. */
MIRE_API char* MireJoinStringList(const char* list, char separator, uint32_t* count,
                                  uint32_t* length);

/** Splits `text` at every `inSeparator` (runs give no empty items), trims each item of
 * spaces, tabs, carriage returns and line feeds, drops empty items, and writes each item
 * followed by `outSeparator`, then a zero byte: with outSeparator 0 a string list. *count
 * becomes the items written, *length the bytes written including the final zero. With
 * inSeparator 0 the text is a string list and MireJoinStringList answers. NULL, count 0 and
 * length 0 for an absent text or when memory runs out. */
MIRE_API char* MireConvertStringList(const char* text, char inSeparator, char outSeparator,
                                     uint32_t* count, uint32_t* length);

/** A watched file: its name and its last modification time in whole seconds. */
typedef struct MireFileWatch {
    char* path;        ///< the file's name
    int64_t modified;  ///< its last modification time in whole seconds
} MireFileWatch;

/** Starts watching a file: NULL for an absent path, a file whose status cannot be read, or
 * when memory runs out. */
MIRE_API MireFileWatch* MireWatchFile(const char* path);

/** 1 when the file's modification time differs from the one recorded, which is then
 * recorded, so each modification is reported once; 0 when it is unchanged, the status
 * cannot be read or the watch is absent. Times are whole seconds: two changes within one
 * second may look like one. Calls on one watch must not overlap. */
MIRE_API MireBool16 MireFileChanged(MireFileWatch* watch);

/** Ends a watch; an absent one is ignored. */
MIRE_API void MireUnwatchFile(MireFileWatch* watch);

/** 0 for the time -1 (not set), else 1. */
MIRE_API MireBool16 MireIsTimeSet(int64_t time);

/** end - start, or 0 when that is not positive; a difference beyond the 64-bit range gives
 * the largest value. */
MIRE_API int64_t MireElapsedTime(int64_t start, int64_t end);

/** 0 when start or end is -1 (nothing written). Otherwise *elapsed = MireElapsedTime(start,
 * end); with a limit other than -1 *passed and *exceeded are both 1 when elapsed is
 * greater than the limit, else both 0; with limit -1 *exceeded is 0 and *passed is 1 when
 * elapsed is greater than 0. Returns 1. */
MIRE_API MireBool16 MireCheckElapsed(int64_t start, int64_t end, int64_t limit, int64_t* elapsed,
                                     MireBool16* passed, MireBool16* exceeded);

/** Writes the local time of *time (seconds since 1970-01-01 UTC) as 26 bytes, for example
 * "Wed Jan 02 02:03:55 1980\n" and the terminator. Returns 0; 22 for an absent buffer, a
 * capacity of 0, an absent or negative time, a time of 32535244800 (year 3001) or later,
 * or one the system cannot convert; 34 for a capacity below 26. On failure a buffer with
 * room receives an empty text. */
MIRE_API int32_t MireFormatLocalTime(const int64_t* time, char* buffer, uint32_t capacity);

/** @} */

/**
 * @name Configuration files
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
 * @{
 */

/** Reads the value of `key` from the file `path`.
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

/** @} */

/**
 * @name Device names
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
 * @{
 */

/** Looks up the vendor's name and the most specific name of a device: the name of its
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
 *     MIRE_OK            the vendor and the device were both found;
 *     MIRE_E_NOT_FOUND   the file cannot be opened or read, or lacks the vendor or the device;
 *                        the names found so far stay in the buffers (the vendor's name when
 *                        only the device is missing);
 *     MIRE_E_NO_MEMORY   the line buffer could not be had; both buffers are empty;
 *     MIRE_E_BAD_PARAMETER a buffer, a size or `fileName` is absent, or `fileName` is empty;
 *                        the buffers are left untouched and each size given is set to 0.
 */
MIRE_API MireStatus MireLookupDeviceNames(uint32_t vendorId, uint32_t deviceId,
                                          uint32_t subVendorId, uint32_t subDeviceId,
                                          const char* fileName, char* vendorName,
                                          uint32_t* vendorNameSize, char* deviceName,
                                          uint32_t* deviceNameSize);

/** @} */

/**
 * @name Operating-system detection
 * Both questions read only the system's state and may be asked from any thread; every
 * failure (registry, missing function, allocation) answers no. Off Windows there are no
 * Terminal Services and no remote sessions in this sense: both answer 0.
 * @{
 */

/** Non-zero when Terminal Services are installed, so that several sessions may run at once:
 * on Windows NT 4 and earlier when the "ProductSuite" list names "Terminal Server", on
 * later versions when the version API reports the Terminal suite; 0 on the Windows 9x
 * family and where the version functions cannot be found. */
MIRE_API int32_t MireIsTerminalServer(void);

/** Non-zero when the calling process runs in a remote session (the system metric
 * SM_REMOTESESSION on Windows). */
MIRE_API int32_t MireIsRemoteSession(void);

/** @} */

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* MIRE_CONFIG_H */
