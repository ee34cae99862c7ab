/*
 * relay.h - what vmgate, vmexec and VMEXEC.COM agree on about the relay
 * file: its name's form and the tail that ends it.
 *
 * The relay file holds the command's output, then the tail: the end marker
 * and the 16-bit status word, low byte first, in one write. Its name is
 * eight base-36 digits (0-9, A-Z) and the extension, an 8.3 name that a DOS
 * session can open as it is.
 *
 * The build reads the QUELT_RELAY_ lines with a hexadecimal value and hands
 * them to nasm (vmexec/dos/CMakeLists.txt), so VMEXEC.COM writes the same
 * marker and the same word for a command it could not run; VMEXEC.COM does
 * not assemble without them.
 */
#ifndef VMEXEC_RELAY_H
#define VMEXEC_RELAY_H

#define QUELT_RELAY_END_MARKER 0x1A
#define QUELT_RELAY_STATUS_NOT_RUN 0xFFFF /* no interpreter could be run */
#define QUELT_RELAY_NAME_DIGITS 8
#define QUELT_RELAY_EXTENSION ".CTN"

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>

namespace relay {

inline constexpr unsigned char END_MARKER = QUELT_RELAY_END_MARKER;
inline constexpr uint16_t STATUS_NOT_RUN = QUELT_RELAY_STATUS_NOT_RUN;
/* The end marker, the status word's low byte, its high byte. */
inline constexpr size_t TAIL_LEN = 3;
inline constexpr size_t NAME_DIGITS = QUELT_RELAY_NAME_DIGITS;
inline constexpr char EXTENSION[] = QUELT_RELAY_EXTENSION;
/* A name's length: the digits and the extension ("NNNNNNNN.CTN"). */
inline constexpr size_t NAME_LEN = NAME_DIGITS + sizeof EXTENSION - 1;

} // namespace relay
#endif

#endif
