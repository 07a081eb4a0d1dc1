/**
 * @file
 * @defgroup runtime runtime
 *
 * Runtime services: UTF-8 and UTF-16 transcoding, the module loader, the version queries,
 * threads and critical sections, event-log reporting, system shutdown and the layer's small
 * entries (console keystroke, clock, thread id, reserved entries).
 *
 * @see @ref md_docs_runtime "docs/runtime.md": how the operations fit together, with an example and
 * the platforms side by side.
 * @{
 */
#ifndef MIRE_RUNTIME_H
#define MIRE_RUNTIME_H

#include "mire_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @name Version of the layer
 * The version of the library the program runs with. The macros of mire_version.h
 * (#MIRE_VERSION_MAJOR, ...) give the version of the headers it was built with; it may run
 * with a later library of the same major version.
 * @{
 */

/** The major version. It changes when the binary interface changes incompatibly. */
MIRE_API uint32_t MireGetVersionMajor(void);

/** The minor version. It grows when operations are added. */
MIRE_API uint32_t MireGetVersionMinor(void);

/** The patch level. It grows with fixes that leave the interface as it was. */
MIRE_API uint32_t MireGetVersionPatch(void);

/** @} */

/**
 * @name Transcoding
 * Size protocol of the two encoders and the two string conversions: with `out` NULL the
 * needed count is stored in *count (or *size) and MIRE_OK is returned. With an output
 * whose count is at least the needed one, the text is written, the count becomes what was
 * written and MIRE_OK is returned. With a smaller output MIRE_E_BUFFER_TOO_SMALL is
 * returned and the count is left unchanged: the needed size is learnt only by asking
 * without an output first. Nothing here allocates; every operation may run on any thread.
 *
 * Malformed or out-of-range text gives MIRE_E_INVALID_STATE and aborts the whole string:
 * nothing is replaced or skipped. A failed string conversion leaves the part converted so
 * far in the output, unterminated, and the size unchanged.
 * @{
 */

/** Encodes one code point as one or two UTF-16 units. *count is in units. Values above
 * 0x10FFFF give MIRE_E_INVALID_STATE; surrogate values are encoded as they are.
 * A NULL count gives MIRE_E_BAD_PARAMETER. */
MIRE_API MireStatus MireCodePointToUtf16(MireWChar* out, uint32_t* count, uint32_t codePoint);

/** Decodes the code point at `in` (one unit, or two for a surrogate pair; the second unit
 * is read only after a high surrogate). A lone surrogate stores the unit itself and gives
 * MIRE_E_INVALID_STATE. A zero unit decodes to 0. */
MIRE_API MireStatus MireUtf16ToCodePoint(uint32_t* codePoint, const MireWChar* in);

/** Encodes one value (up to 0x7FFFFFFF, in forms of up to six bytes) as UTF-8. *count is in
 * bytes. Larger values give MIRE_E_INVALID_STATE. A NULL count gives MIRE_E_BAD_PARAMETER. */
MIRE_API MireStatus MireCodePointToUtf8(char* out, uint32_t* count, uint32_t codePoint);

/** Decodes one UTF-8 form of up to six bytes at `in`, storing the value and the number of
 * bytes it took (a zero byte decodes to 0 and takes 1). Over-long forms are accepted and
 * following bytes are not checked for their top bits. A first byte that starts no form,
 * or a zero byte inside a form, stores 0 and gives MIRE_E_INVALID_STATE. */
MIRE_API MireStatus MireUtf8ToCodePoint(uint32_t* codePoint, const char* in, uint32_t* consumed);

/** Converts a zero-terminated UTF-16 string to UTF-8; *size is in bytes of UTF-8 output,
 * terminator included. No input or no size gives MIRE_E_BAD_PARAMETER; an output larger
 * than 4 GiB gives MIRE_E_INVALID_STATE. */
MIRE_API MireStatus MireUtf16ToUtf8(char* out, uint32_t* size, const MireWChar* in);

/** Converts a zero-terminated UTF-8 string to UTF-16; *size is in bytes of UTF-16 output,
 * terminator included (an empty input needs 2). Code points above 0x10FFFF give
 * MIRE_E_INVALID_STATE; an over-long form of 0 puts a zero unit inside the output.
 * No input or no size gives MIRE_E_BAD_PARAMETER. */
MIRE_API MireStatus MireUtf8ToUtf16(MireWChar* out, uint32_t* size, const char* in);

/** @} */

/** @name Modules
 * @{
 */

/** A ModuleHandle stands for one loaded module and belongs to the caller from
 * MireLoadModule until a successful MireUnloadModule, which frees it. */
typedef struct ModuleHandle ModuleHandle;

/** Loads a module by its UTF-8 file name with the system's search rules for modules.
 * The name, converted to UTF-16 with its terminator, must fit 512 bytes. Returns NULL when
 * the name is absent, empty, malformed, too long or holds a zero character before its end,
 * or when the module cannot be loaded (every import of it must resolve). */
MIRE_API ModuleHandle* MireLoadModule(const char* name);

/** Unloads the module and frees the record. MIRE_E_BAD_PARAMETER for NULL,
 * MIRE_E_INVALID_STATE for a record not in use, MIRE_E_SYSTEM when the system refuses the
 * unload, in which case the record stays valid. */
MIRE_API MireStatus MireUnloadModule(ModuleHandle* module);

/** The address of an entry point, or NULL. The name is passed to the system unchanged. */
MIRE_API void* MireGetSymbol(ModuleHandle* module, const char* name);

/** Pairs a MireGetSymbol; only validates its arguments (nothing is counted).
 * MIRE_E_BAD_PARAMETER for a NULL record or name, MIRE_E_INVALID_STATE for a record not
 * in use, else MIRE_OK. */
MIRE_API MireStatus MireReleaseSymbol(ModuleHandle* module, const char* name);

/** @} */

/** @name Threads and critical sections
 * @{
 */

/** The routines a thread runs use the system's calling convention (__stdcall on win32). */
#if defined(_WIN32)
#define MIRE_CALLBACK __stdcall
#else
#define MIRE_CALLBACK
#endif

/** A thread routine, whose work is done when it returns. */
typedef void(MIRE_CALLBACK* MireThreadRoutine)(void* argument);

/** A system thread routine, whose result is the thread's exit code. */
typedef uint32_t(MIRE_CALLBACK* MireSystemThreadRoutine)(void* argument);

/** A joinable thread, owned by the caller until a successful MireJoinThread or
 * MireTerminateThread. One controlling thread uses a record: join and terminate must not
 * race with each other or be repeated. */
typedef struct MireThread MireThread;

/**
 * Starts a thread running routine(argument) at once and returns its record, or NULL for an
 * absent routine or when the thread or its resources could not be made (nothing is left
 * behind). The creating call does not wait for the thread. Stack: 131072 bytes committed on
 * win32 (the reserve is the program's default); on linux at least 1 MiB (4 MiB under
 * AddressSanitizer), the reserve Windows gives by default, since linux commits stacks lazily.
 * New system objects get the security of access flags 0 (see MireBuildSecurityAttributes).
 */
MIRE_API MireThread* MireCreateThread(MireThreadRoutine routine, void* argument);

/**
 * Waits until the routine has returned, then at most 10 x 10 ms for the thread to end, and
 * frees the record: MIRE_OK, whether or not the thread ended within that allowance (linux: a
 * thread not yet ended is detached and its resources go when it ends). It waits for the
 * routine also when called before the new thread got under way, and when the routine left
 * its thread early (linux: pthread_exit or cancellation; win32: an abandoned hold counts as
 * the routine's end). MIRE_E_BAD_PARAMETER for NULL, MIRE_E_INVALID_STATE for a record
 * without its thread. Blocks without limit while the routine runs.
 */
MIRE_API MireStatus MireJoinThread(MireThread* thread);

/**
 * Ends the thread and frees the record: MIRE_OK (NULL: MIRE_E_BAD_PARAMETER; no thread:
 * MIRE_E_INVALID_STATE). Does not wait for the routine.
 * win32: the thread is killed (TerminateThread, exit code 0) wherever it is, its clean-up
 * never runs and what it held stays held (its locks are abandoned). A thread that has only
 * just been made is first let through the system's start-up of a thread, where a kill would
 * leave the loader lock held and hang the process's next thread.
 * linux: there is no safe forced kill of a thread, so the thread is cancelled (deferred
 * cancellation) and detached: a routine that has not started yet never runs; a running one
 * ends at its next cancellation point (sleep, nanosleep, read, write, poll, select,
 * pthread_cond_wait, pthread_join, pthread_testcancel and the other points POSIX lists) and
 * runs its pthread cleanup handlers; a routine that reaches none runs on to its end. The
 * record's resources are freed by whichever of the thread and the caller is the last to
 * let go, so a thread that is still running never reads freed memory.
 */
MIRE_API MireStatus MireTerminateThread(MireThread* thread);

/** Starts a detached thread running routine(argument) with the same stack and security as
 * MireCreateThread: MIRE_OK, MIRE_E_BAD_PARAMETER for an absent routine, MIRE_E_SYSTEM when
 * the thread could not be made. Nothing of it stays with the caller. */
MIRE_API MireStatus MireStartThread(MireSystemThreadRoutine routine, void* argument);

/** Gives up the rest of the calling thread's time slice (win32: Sleep(0); linux:
 * sched_yield). */
MIRE_API void MireYield(void);

/** The calling thread's system identifier (win32: GetCurrentThreadId; linux: gettid), never
 * 0. */
MIRE_API uint32_t MireGetThreadId(void);

/** Critical sections: recursive within one thread (each enter needs its leave), not shared
 * between processes. */
typedef struct MireCriticalSection MireCriticalSection;

/** Creates a critical section; NULL when it cannot allocate. */
MIRE_API MireCriticalSection* MireCreateCriticalSection(void);

/** Enters the section, waiting while another thread is inside; ignores NULL. */
MIRE_API void MireEnterCriticalSection(MireCriticalSection* section);

/** Leaves the section once; ignores NULL. */
MIRE_API void MireLeaveCriticalSection(MireCriticalSection* section);

/** Deletes the section; ignores NULL. It must not be called while a thread is inside. */
MIRE_API void MireDeleteCriticalSection(MireCriticalSection* section);

/** @} */

/** @name Event log
 * @{
 */

/* Entry types. */
#define MIRE_EVENT_SUCCESS 0u         ///< A success entry.
#define MIRE_EVENT_ERROR 1u           ///< An error entry.
#define MIRE_EVENT_WARNING 2u         ///< A warning entry.
#define MIRE_EVENT_INFORMATION 4u     ///< An information entry.
#define MIRE_EVENT_AUDIT_SUCCESS 8u   ///< An audit success entry.
#define MIRE_EVENT_AUDIT_FAILURE 16u  ///< An audit failure entry.

/**
 * Writes one entry to the local system's log under the source `source`, with `message` as
 * its only text and `dataSize` bytes of `data` (NULL data is passed with size 0). Types:
 * MIRE_EVENT_SUCCESS, _ERROR, _WARNING, _AUDIT_SUCCESS and _AUDIT_FAILURE map to the
 * system's types of those names; any other value is an information entry.
 *
 * Source and message are UTF-8 of at most 1023 UTF-16 units each: MIRE_E_BAD_PARAMETER when
 * absent, MIRE_E_BUFFER_TOO_SMALL when longer, MIRE_E_INVALID_STATE when malformed. The
 * source is checked before and the message after the source was registered; a message that
 * fails writes nothing. MIRE_E_SYSTEM when the log cannot be reached or refuses the entry.
 * The first failure decides the status. Safe on any thread; nothing is kept between calls.
 *
 * win32: RegisterEventSourceW, ReportEventW (category and event id passed on, no user),
 * DeregisterEventSource.
 * linux: one datagram to the system logger's socket /dev/log, in the form syslog(3) uses:
 * "<priority>Mmm dd hh:mm:ss tag[pid]: text", facility user. Priorities: success and
 * information info, warning warning, error err, audit success notice, audit failure warning.
 * The tag is the source with every byte other than an ASCII letter, digit, '.', '_' or '-'
 * replaced by '_', cut to 32 bytes ("mire" when empty). The text is the message with each
 * control character written as a backslash and three octal digits and each backslash
 * doubled; data follows as " [data N bytes: 0A1B...]" in upper-case hex, of its first 256
 * bytes at most (then "..." before the "]"). Category and event id have no place in the
 * system log and are not written.
 */
MIRE_API MireStatus MireReportEvent(uint16_t type, uint16_t category, uint32_t eventId,
                                    const char* source, const char* message, const void* data,
                                    uint32_t dataSize);

/** @} */

/** @name System shutdown
 * @{
 */

/**
 * Powers the machine off, or with reboot 1 restarts it; force non-zero closes applications
 * without asking them. Returns MIRE_TRUE when a shutdown was started, else MIRE_FALSE. Blocks
 * about two seconds first. The steps:
 *  1. A running screen saver is asked to close (win32: a close message to each window of the
 *     "Screen-saver" desktop of "WinSta0"); then a pause of 2000 ms, also when there was none.
 *     Without access to "WinSta0" and without force: MIRE_FALSE. The process's window
 *     station and the thread's desktop are changed meanwhile: other threads must not depend
 *     on them during the call.
 *  2. The shutdown privilege is enabled (win32); without the process token and without
 *     force: MIRE_FALSE.
 *  3. A power-off (reboot other than 1) on Windows 5.0 and earlier uses ExitWindowsEx; every
 *     other case, and a failed ExitWindowsEx, InitiateSystemShutdownW with timeout 0 and force
 *     and reboot as given (a reboot of 2 thus restarts there).
 * linux: there is no window station; the screen-saver step finds no screen-saver desktop
 * and only pauses. Step 2 checks that the process may shut the system down
 * (CAP_SYS_BOOT in its effective set, as root has). Step 3 always takes the second call,
 * which asks the init system for an orderly power-off or restart (shutdown -P now, or -r now
 * for any non-zero reboot), with every service stopped as usual; force has no further effect
 * there. MIRE_TRUE once the init system has accepted the request.
 */
MIRE_API MireBool16 MireShutdownSystem(int16_t force, int16_t reboot);

/** @} */

/**
 * @name Small entries
 * @{
 */

/** Non-zero when a keystroke waits in the console input, else 0. win32: _kbhit. linux: 0
 * unless standard input is a terminal with input ready to read; in the terminal's usual
 * line mode that is a completed line, in raw or non-canonical mode every key. */
MIRE_API int32_t MireKeyPressed(void);

/** Milliseconds since the runtime started, as a signed 32-bit count widened with its sign to
 * 64 bits. It wraps after 24.8 days: compute elapsed times as the difference of two
 * readings in 32 bits, (uint32_t)(later - earlier). win32: the C runtime's clock(), which
 * counts from the process's start. linux: the monotonic clock against a stamp taken when the
 * layer is loaded (the C library's clock() counts processor time there). */
MIRE_API int64_t MireGetClock(void);

/** A reserved entry: returns 0. */
MIRE_API int32_t MireReserved1(void);

/** A reserved entry: returns 0. */
MIRE_API int32_t MireReserved2(void);

/** A reserved entry: returns 1. */
MIRE_API int32_t MireReserved3(void);

/** @} */

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* MIRE_RUNTIME_H */
