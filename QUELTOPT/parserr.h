// parserr.h - the error-line parser's routines inside the library (the export
// PARSEERROR is declared in queltopt.h).
#pragma once

#include "queltopt.h"

#include <stdint.h>

// Size of the line and file-name buffers: a line is read as at most
// PARSE_LINE_MAX characters plus the terminator.
constexpr unsigned PARSE_LINE_MAX = QUELT_PARSE_LINE_MAX;
constexpr unsigned PARSE_BUFFER = PARSE_LINE_MAX + 1;

// Positions in the file-name list that a tag's 8-bit file number can hold.
constexpr uint32_t TAG_FILE_LIMIT = QUELT_TAG_FILES;

// Largest error list the parser handles: list messages carry a line index as
// a signed 16-bit number, so lines past index 32766 cannot be read or tagged.
constexpr int32_t PARSE_LIST_MAX = QUELT_PARSE_LIST_MAX;

// The TAGPARAM value stored as a line's item handle: the line number in bits
// 0-15, offset (always 0) in bits 16-23, the low 8 bits of the file's
// position in the file-name list in bits 24-31.
uint32_t MakeTag(uint16_t errorLine, uint32_t filePosition);

// The parser's file test: name (relative to the current directory) names
// an existing ordinary file; a directory or a missing file does not.
bool IsRegularFile(const char *name);

// Recognises "file(line) ... :" where file names an existing ordinary file
// (relative to the current directory). inputLine is NUL-terminated and may be
// changed; fileName has room for PARSE_BUFFER bytes. Returns 0 and fills
// fileName and *lineNumber when the line is recognised, 1 when not (the
// outputs are then not to be used). A file name longer than PARSE_LINE_MAX
// characters is not recognised.
int splitLine(char *inputLine, char *fileName, uint16_t *lineNumber);

// The bodies of PARSEERROR and PARSEERROREX.
int16_t ParseError(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                   uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                   uint32_t *pulAction);
int16_t ParseErrorEx(uint32_t hwndErrorBox, uint16_t *usStartline, uint16_t *usEndline,
                     uint32_t hwndFilenames, uint16_t *usCurrentFile, void *pvCompilerOptions,
                     uint32_t *pulAction, const QUELT_PARSE_OPTIONS *pOptions);
