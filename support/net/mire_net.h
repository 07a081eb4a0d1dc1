/**
 * @file
 * @defgroup net net
 *
 * Network addressing: the host's name and domain, host names resolved to IPv4 addresses,
 * IPv4 and IPv6 address text, and the machine's own addresses.
 *
 * Sections:
 *  - Start and stop of the service.
 *  - Host names and IPv4 resolution.
 *  - Address text of both families.
 *  - The machine's own addresses.
 *
 * The service is started once with MireNetStartup, before other threads use it, and stopped
 * with MireNetShutdown after them; until it is started every other operation returns
 * MIRE_E_NOT_STARTED (after checking its required arguments). Each operation opens the
 * system's sockets library for its own duration (Windows Sockets 2.2 on Windows) and closes
 * it before it returns, so no socket state survives a call. Nothing here sends traffic
 * except the system's own resolver when a name has to be looked up.
 *
 * Statuses common to every operation: MIRE_E_NOT_SUPPORTED for an absent required pointer,
 * MIRE_E_NOT_STARTED, MIRE_E_SYSTEM when the sockets library cannot be opened at version
 * 2.2 or a system call fails, MIRE_E_NO_MEMORY when the layer's heap fails.
 *
 * IPv4 addresses in 32-bit form are in network byte order: the first dotted part is the
 * lowest-addressed byte. Address bytes (4 or 16) are in network byte order too.
 *
 * @see @ref md_docs_net "docs/net.md": how the operations fit together, with an example and the
 * platforms side by side.
 * @{
 */
#ifndef MIRE_NET_H
#define MIRE_NET_H

#include "mire_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/** @name Start and stop
 * @{
 */

/** Starts the service and returns 1; a repeated call returns 1 again. Starting needs no
 * system call on either platform, so it cannot fail; should it, 0 is returned and the
 * service stays stopped. */
MIRE_API MireBool16 MireNetStartup(void);

/** Stops the service; nothing happens when it is not started. */
MIRE_API void MireNetShutdown(void);

/** @} */

/**
 * @name Host names and IPv4 resolution
 * @{
 */

/** One dotted IPv4 text with its terminator: "255.255.255.255" fills it exactly. */
typedef struct MireIpv4Text {
    char text[16];  ///< the dotted text, terminated
} MireIpv4Text;

/** The host's name into buffer; *size is the capacity in bytes and becomes the length plus
 * one. The buffer is emptied first (when *size is not 0). When the system's host-name call
 * refuses (the name does not fit), the computer name is tried; when that does not fit
 * either, MIRE_E_BUFFER_TOO_SMALL is returned and *size holds what the computer name needs.
 * Both pointers are required. */
MIRE_API MireStatus MireGetHostName(char* buffer, uint32_t* size);

/** The host's name in UTF-16; the size protocol is that of MireUtf8ToUtf16 (an absent
 * buffer asks for the size in bytes; too small a buffer gives MIRE_E_BUFFER_TOO_SMALL with
 * *size unchanged). Only `size` is required. */
MIRE_API MireStatus MireGetHostNameUtf16(MireWChar* buffer, uint32_t* size);

/** The host's domain: its official name, as the resolver gives it, after the first "."; the
 * empty text when the name has no ".". *size becomes the domain's length plus one in every
 * case; with a buffer that is too small MIRE_E_BUFFER_TOO_SMALL is returned and nothing is
 * written, with no buffer only the size is stored (MIRE_OK). MIRE_E_SYSTEM when the host's
 * own name cannot be resolved. Only `size` is required. */
MIRE_API MireStatus MireGetDomainName(char* buffer, uint32_t* size);

/** Resolves a host name to its IPv4 addresses as dotted texts, in the resolver's order. An
 * absent or empty name means this host, whose addresses are those of its interfaces that
 * are up (loopback excluded), as the name of this host itself also gives them. A name that
 * does not resolve is tried as dotted text (see MireParseIpv4's forms, without the
 * normalisation); when that fails too MIRE_E_SYSTEM is returned and *count is unchanged.
 * *count is the number of slots in `list` and becomes the number of addresses found, also
 * those that did not fit: with more addresses than slots the slots are filled and
 * MIRE_E_BUFFER_TOO_SMALL is returned; with no list the addresses are only counted
 * (MIRE_OK). `count` is required. */
MIRE_API MireStatus MireResolveHostIpv4(const char* name, uint32_t* count, MireIpv4Text* list);

/** Dotted IPv4 text to its 32-bit form. Leading zeros of a part are dropped before the text
 * is read, so no part is read as octal ("010.1.1.1" is 10.1.1.1), and a lower-case "x" is
 * dropped only in a part-leading "0x" (the rest of that part is then read as decimal
 * digits). The forms read are those of the system's dotted-address call: one to four parts,
 * the last filling the bytes that remain ("1.2.3" is 1.2.0.3). The all-ones address is
 * given only for "255.255.255.255" and "0xff.0xff.0xff.0xff" (in any case); every other
 * text that does not read gives MIRE_E_SYSTEM. Both pointers are required. */
MIRE_API MireStatus MireParseIpv4(const char* text, uint32_t* address);

/** A 32-bit IPv4 address to dotted text; *size is the capacity and becomes the length plus
 * one; too small a buffer gives MIRE_E_BUFFER_TOO_SMALL with *size the needed size. `text`
 * and `size` are required. */
MIRE_API MireStatus MireFormatIpv4(uint32_t address, char* text, uint32_t* size);

/** @} */

/**
 * @name Address text of both families
 * The layer's address families, which are not the system's own numbers.
 * @{
 */
#define MIRE_ADDR_IPV4 1u  ///< IPv4: 4 address bytes
#define MIRE_ADDR_IPV6 2u  ///< IPv6: 16 address bytes

/** Address text to bytes: 4 for MIRE_ADDR_IPV4, 16 for MIRE_ADDR_IPV6 (another family
 * gives MIRE_E_BAD_PARAMETER). *size is the room at `address` and becomes 4 or 16; less
 * room gives MIRE_E_BUFFER_TOO_SMALL with *size unchanged. Text that is no address of the
 * family gives MIRE_E_BAD_PARAMETER. `text`, `address` and `size` are required.
 *
 * The forms read, the same on every platform (a port or scope is read and then ignored):
 *  - IPv4: one to four parts separated by ".", each decimal, octal (leading "0") or hex
 *    ("0x" or "0X" and at least one digit); every part but the last at most 255, the last
 *    filling the bytes that remain. It may be followed by ":port", the port a number of the
 *    same forms from 1 to 65535. Nothing else, no white space.
 *  - IPv6: eight groups of one to four hex digits separated by ":", of which one run of at
 *    least one group may be written "::"; the last two groups may be written as a dotted
 *    IPv4 address of four decimal parts (up to three digits each, 0 to 255). It may be
 *    followed by "%scope", the scope a decimal number below 2^32 without leading zeros.
 *    The whole may be enclosed in "[" and "]", which may then be followed by ":port".
 */
MIRE_API MireStatus MireParseAddress(uint32_t family, const char* text, void* address,
                                     uint32_t* size);

/** Address bytes to text: `length` must be 4 for MIRE_ADDR_IPV4 and 16 for MIRE_ADDR_IPV6,
 * else MIRE_E_BAD_PARAMETER. *size is the capacity of `text` and becomes the length written
 * plus one; too small a buffer gives MIRE_E_BUFFER_TOO_SMALL with *size unchanged. IPv6 text
 * is in lower case with the first longest run of two or more zero groups written "::"; the
 * last 32 bits are written as dotted IPv4 for the compatible (\::a.b.c.d), mapped
 * (\::ffff:a.b.c.d) and translated (\::ffff:0:a.b.c.d) forms when their seventh group is not
 * 0, and for an ISATAP interface identifier (0:5efe or 200:5efe before them, as in
 * "fe80::5efe:1.2.3.4"). `address`, `text` and `size` are required. */
MIRE_API MireStatus MireFormatAddress(uint32_t family, const void* address, uint32_t length,
                                      char* text, uint32_t* size);

/** 1 for a link-local IPv6 address (fe80::/10), 0 otherwise. An absent address gives 0. */
MIRE_API int32_t MireIsIpv6LinkLocal(const uint8_t* address);

/** 1 for a site-local IPv6 address (fec0::/10), 0 otherwise. An absent address gives 0. */
MIRE_API int32_t MireIsIpv6SiteLocal(const uint8_t* address);

/** @} */

/**
 * @name The machine's own addresses
 * @{
 */

/** One listed address: the family (MIRE_ADDR_IPV4 or MIRE_ADDR_IPV6), 0, and the text. */
typedef struct MireAddressEntry {
    uint16_t family;    ///< MIRE_ADDR_IPV4 or MIRE_ADDR_IPV6
    uint16_t reserved;  ///< 0
    char text[256];     ///< the address text, terminated
} MireAddressEntry;

/** Listing modes. */
#define MIRE_LIST_ALL 0u   ///< the IPv4 and the IPv6 addresses
#define MIRE_LIST_IPV4 1u  ///< the IPv4 addresses only
#define MIRE_LIST_IPV6 2u  ///< the IPv6 addresses only

/** Lists the machine's own addresses: the IPv4 addresses of its name (as
 * MireResolveHostIpv4 gives them), then the IPv6 addresses of its wired and wireless
 * adapters that are up (with carrier), the global ones first, then the site-local ones,
 * then the link-local ones, each group in the system's adapter order. Loopback and tunnel
 * adapters give none. A system without the adapter query lists IPv4 addresses only.
 *
 * *count is the number of entries in `list` and becomes the number of addresses found, also
 * those that did not fit (MIRE_E_BUFFER_TOO_SMALL); with no list the addresses are only
 * counted. When the IPv4 addresses do not all fit, none of them is written (the IPv6 ones
 * then do not fit either). An entry whose text could not be made holds the empty text. A
 * mode outside 0 to 2 (MIRE_LIST_ALL to MIRE_LIST_IPV6) gives MIRE_E_BAD_PARAMETER; `count` is
 * required. */
MIRE_API MireStatus MireGetLocalAddresses(uint32_t mode, uint32_t* count, MireAddressEntry* list);

/** @} */

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* MIRE_NET_H */
