/**
 * @file
 * @defgroup vyrncfg vyrncfg
 *
 * The hardware configuration library: what kind of server the program runs on.
 *
 * Each call loads the base hardware library "qwvbas32.dll" by name, asks it for the host
 * identity and for SMBIOS answers, unloads it again and answers; nothing is kept between
 * calls, and every call runs entirely on the caller's thread.
 *
 * Statuses: 0 success; -1 the base library could not be loaded, lacks an entry point, or
 * failed its host-information call, its probe or its structure query; 256 the base library
 * has no usable structure table; 272 the structure buffer could not be allocated.
 *
 * @see @ref md_docs_configlibrary "docs/configlibrary.md": how the operations fit together, with an
 * example and the platforms side by side.
 * @{
 */
#ifndef VYRNCFG_H
#define VYRNCFG_H

#include <stdint.h>

/** The exports' calling convention: the C convention. */
#if defined(_WIN32)
#define VYRN_CALL __cdecl
#define VYRN_API  ///< Marks an export (the module definition file exports them on Windows).
#else
#define VYRN_CALL
#define VYRN_API __attribute__((visibility("default")))  ///< Marks an export.
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** The raw identity: system identifier, extended identifier and a third value, as the base
 * library writes them into the three 32-bit slots, and the 16-bit probe flag. Every pointer
 * is required (an absent one gives -1 and loads nothing). Returns 0 or -1; on -1 *probeOk is
 * left untouched and the slots hold whatever the base library wrote before failing. */
VYRN_API int32_t VYRN_CALL VYRNGetSystemInfo(uint32_t* systemId, uint32_t* systemIdExt,
                                             uint32_t* hostValue3, uint16_t* probeOk);

/** The hardware type (0, 1, 2 or 4). *type is set to 0 first and stays 0 on failure.
 * Returns 0, -1, 256 or 272; an absent pointer gives -1. */
VYRN_API int32_t VYRN_CALL VYRNGetSysType(uint32_t* type);

/** The type under which the machine is supported: the hardware type, or 5 for six extended
 * identifiers. The same statuses as VYRNGetSysType. */
VYRN_API int32_t VYRN_CALL VYRNGetSupportedSysType(uint32_t* type);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* VYRNCFG_H */
