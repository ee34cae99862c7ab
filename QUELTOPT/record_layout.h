/*
 * record_layout.h - the options record's layout as one list of fields, and
 * the little-endian byte and bit helpers every reader and writer uses.
 *
 * The record is a 48-byte header followed by a string area at byte 48:
 *
 *   bytes 0-7    four 16-bit words of bit fields (bit 0 = least significant)
 *   bytes 8-47   twenty unsigned 16-bit words: string offsets, counts, numbers
 *   byte  48     always NUL; offset k designates the string at byte 48 + k
 *   bytes 49-    NUL-terminated strings back to back
 *
 * All multi-byte values are little-endian on every host; the record is only
 * ever read and written through ReadBits/WriteBits below, never through a
 * struct overlay. The helpers take the record's capacity: a byte at or beyond
 * it reads as 0 and is never written.
 *
 * QUELT_RECORD_FIELDS(F, FULL) lists every field once, in byte order:
 *   F(name, byte, bit, width, kind, step, binding)
 * kind     what the field holds (see FieldKind)
 * step     the builder step that packs the field from the working state in
 *          its generic loop; 0 when the step's own code writes it
 * binding  the working-state variables (expanded by the library only)
 * FULL(...) marks a row that exists in the full build only (UseB1); bits of
 * word 6 that carry no field in a build are Reserved and never written.
 */
#ifndef QUELTOPT_RECORD_LAYOUT_H
#define QUELTOPT_RECORD_LAYOUT_H

#include <stdint.h>

#define QUELT_RECORD_FIELDS(F, FULL)                                                               \
    /* word at byte 0 */                                                                           \
    F(optnone, 0, 0, 1, Flag, 2, QB_VAR(OptNone))                                                  \
    F(optmax, 0, 1, 1, Flag, 2, QB_VAR(Optall))                                                    \
    F(optspeed, 0, 2, 1, Flag, 2, QB_VAR(OptOptions[0]))                                           \
    F(optloop, 0, 3, 1, Flag, 2, QB_VAR(OptOptions[1]))                                            \
    F(optprecise, 0, 4, 1, Flag, 2, QB_VAR(OptOptions[2]))                                         \
    F(optaliasfn, 0, 5, 1, Flag, 2, QB_VAR(OptOptions[3]))                                         \
    F(optspace, 0, 6, 1, Flag, 2, QB_VAR(OptOptions[4]))                                           \
    F(optialias, 0, 7, 1, Flag, 2, QB_VAR(OptOptions[5]))                                          \
    F(optintrins, 0, 8, 1, Flag, 2, QB_VAR(OptOptions[6]))                                         \
    F(optunsafe, 0, 9, 1, Flag, 2, QB_VAR(OptOptions[7]))                                          \
    F(optinliner, 0, 10, 1, Flag, 2, QB_VAR(OptOptions[8]))                                        \
    F(PascalLink, 0, 11, 1, Flag, 3, QB_VAR(GenPascal))                                            \
    F(PMLink, 0, 12, 1, Flag, 3, QB_VAR(GenPm))                                                    \
    F(NoStackPrb, 0, 13, 1, Flag, 3, QB_VAR(GenNstack))                                            \
    F(StringinCs, 0, 14, 1, Flag, 3, QB_VAR(GenConst))                                             \
    F(DataThresh, 0, 15, 1, Flag, 3, QB_VAR(Genthresh))                                            \
    /* word at byte 2 */                                                                           \
    F(FloatOption, 2, 0, 3, Index, 3, QB_VAR(GenFloatix))                                          \
    F(MemoryModel, 2, 3, 3, Index, 3, QB_VAR(GenModelix))                                          \
    F(CustModelCode, 2, 6, 1, Index, 3, QB_VAR(GenCustCodeix))                                     \
    F(CustModelData, 2, 7, 2, Index, 3, QB_VAR(GenCustDataix))                                     \
    F(CustModelSetS, 2, 9, 2, Index, 3, QB_VAR(GenCustSegmix))                                     \
    F(ObjectisExe, 2, 11, 1, Index, 5, QB_VAR(CtlObjTypeix))                                       \
    F(DebLineNum, 2, 12, 1, Flag, 5, QB_VAR(CtlDebLine))                                           \
    F(DebSymDeb, 2, 13, 1, Flag, 5, QB_VAR(CtlDebSym))                                             \
    F(SaveComments, 2, 14, 1, Flag, 8, QB_VAR(boolPrepComment))                                    \
    F(ExcludeStd, 2, 15, 1, Flag, 8, QB_VAR(boolPrepExclude))                                      \
    /* word at byte 4 */                                                                           \
    F(UndefineAll, 4, 0, 1, Flag, 8, QB_VAR(boolPrepUndAll))                                       \
    F(RemoveDefLib, 4, 1, 1, Flag, 5, QB_VAR(CtlDefLib))                                           \
    F(Prepoutput, 4, 2, 2, Choice, 0, QB_CHOICE(boolLstFile, boolListSOWL, boolListSONL))          \
    F(SrcListRequired, 4, 4, 1, Flag, 10, QB_VAR(OutSrcList))                                      \
    F(MapFileRequired, 4, 5, 1, Flag, 10, QB_VAR(OutMap))                                          \
    F(ObjectListReq, 4, 6, 2, Choice, 0, QB_CHOICE(OutObjList, OutAsmList, OutComList))            \
    F(WarningLevel, 4, 8, 2, Index, 11, QB_VAR(LstWarnix))                                         \
    F(CompileOnly, 4, 10, 1, Flag, 12, QB_VAR(SctlConly))                                          \
    F(SyntaxCheck, 4, 11, 1, Flag, 12, QB_VAR(SctlSyntax))                                         \
    F(GenerateDecl, 4, 12, 1, Flag, 12, QB_VAR(SctlDecl))                                          \
    F(DisableExten, 4, 13, 1, Flag, 12, QB_VAR(SctlDext))                                          \
    F(CharisUnsigned, 4, 14, 1, Flag, 12, QB_VAR(SctlJ))                                           \
    F(CaseInsensitive, 4, 15, 1, Flag, 12, QB_VAR(SctlCaseI))                                      \
    /* word at byte 6 (bits above the last field are Reserved) */                                  \
    F(StructPack, 6, 0, 2, Index, 12, QB_VAR(SctlPackix))                                          \
    FULL(UseB1, 6, 2, 1, Flag, 5, QB_VAR(CtlUseB1))                                                \
    /* 16-bit words */                                                                             \
    F(SrcListFileoff, 8, 0, 16, Text, 0, QB_TEXT(OutSrcName))                                      \
    F(MapListFileoff, 10, 0, 16, Text, 0, QB_TEXT(OutMapName))                                     \
    F(ObjListFileoff, 12, 0, 16, Text, 0, QB_TEXT(OutObjFname))                                    \
    F(ObjFileNameoff, 14, 0, 16, Text, 0, QB_TEXT(OutObjName))                                     \
    F(ExeFileNameoff, 16, 0, 16, Text, 0, QB_TEXT(OutExeName))                                     \
    F(NumIncludePaths, 18, 0, 16, Count, 0, QB_LIST(PrepInclCount, PrepIncludeDir))                \
    F(IncludePathoff, 20, 0, 16, List, 0, QB_LIST(PrepInclCount, PrepIncludeDir))                  \
    F(NumDefinedMacros, 22, 0, 16, Count, 0, QB_LIST(PrepDefCount, PrepDefines))                   \
    F(DefinedMacrooff, 24, 0, 16, List, 0, QB_LIST(PrepDefCount, PrepDefines))                     \
    F(NumUnDefinedMacros, 26, 0, 16, Count, 0, QB_LIST(PrepUnDefCount, PrepUndefines))             \
    F(UnDefinedMacrooff, 28, 0, 16, List, 0, QB_LIST(PrepUnDefCount, PrepUndefines))               \
    F(ExternNameLgth, 30, 0, 16, Number, 0, QB_NUMBER(CtlNameLen, "31"))                           \
    F(DataThreshAmt, 32, 0, 16, Number, 0, QB_NUMBER(Genthreshamount, ""))                         \
    F(DsegNameoff, 34, 0, 16, Text, 0, QB_TEXT(CtlDataSeg))                                        \
    F(CsegNameoff, 36, 0, 16, Text, 0, QB_TEXT(CtlCodeSeg))                                        \
    F(VersionStringoff, 38, 0, 16, Text, 0, QB_TEXT(CtlVersion))                                   \
    F(LineWidth, 40, 0, 16, Number, 0, QB_NUMBER(LstLine, ""))                                     \
    F(PageLength, 42, 0, 16, Number, 0, QB_NUMBER(LstPage, ""))                                    \
    F(Titlestringoff, 44, 0, 16, Text, 0, QB_TEXT(LstTitle))                                       \
    F(SubTitlestringoff, 46, 0, 16, Text, 0, QB_TEXT(LstSubTitle))

/* Where the string area starts, and the first byte a string is stored at. */
#define QUELT_STRING_AREA 48u
#define QUELT_FIRST_STRING 49u

#ifdef __cplusplus
namespace quelt {

/* What a field holds. Flag: one bit, a 0/1 working-state flag. Index: a
 * number copied to a signed 16-bit index. Choice: values 1..3 each select
 * one of three flags. Count: the number of entries of a list. List: offset
 * of a list's first entry. Text: offset of a single string. Number: a 16-bit
 * number kept as text in the working state. */
enum class FieldKind : uint8_t { Flag, Index, Choice, Count, List, Text, Number };

inline unsigned ReadByte(const uint8_t *rec, uint32_t cap, uint32_t at) {
    return at < cap ? rec[at] : 0u;
}

inline unsigned ReadWord(const uint8_t *rec, uint32_t cap, uint32_t at) {
    return ReadByte(rec, cap, at) | (ReadByte(rec, cap, at + 1) << 8);
}

inline unsigned ReadBits(const uint8_t *rec, uint32_t cap, uint32_t byte, unsigned bit,
                         unsigned width) {
    return (ReadWord(rec, cap, byte) >> bit) & ((1u << width) - 1u);
}

inline void WriteByte(uint8_t *rec, uint32_t cap, uint32_t at, unsigned value) {
    if (at < cap) rec[at] = static_cast<uint8_t>(value);
}

/* Replaces the bits of one field by the low bits of value; every other bit
 * of the word stays as it was. */
inline void WriteBits(uint8_t *rec, uint32_t cap, uint32_t byte, unsigned bit, unsigned width,
                      unsigned value) {
    unsigned mask = ((1u << width) - 1u) << bit;
    unsigned word = (ReadWord(rec, cap, byte) & ~mask) | ((value << bit) & mask);
    WriteByte(rec, cap, byte, word & 0xFFu);
    WriteByte(rec, cap, byte + 1, (word >> 8) & 0xFFu);
}

} // namespace quelt
#endif

#endif
