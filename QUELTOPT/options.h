/*
 * options.h - the table of options: one row per working-state variable of
 * the option dialogs, stating everything about it in one place.
 *
 * QUELT_OPTIONS(O, FULL) lists the rows; FULL(...) marks a row that exists
 * in the full build only. Each use of the table defines O (and FULL) to
 * pick the columns it needs:
 *
 *   variable  the working-state name (an element for the nine optimizations)
 *   type      Flag (16-bit 0/1), Index (signed 16-bit), Count (signed
 *             16-bit list count), Text<N> (N bytes, NUL-terminated),
 *             List<N> (N entries of PREP_ENTRY_SIZE bytes), Elem (one of the
 *             nine OptOptions flags)
 *   default   what the defaults load; Kept: the texts stay as they are
 *   dialog    the dialog that edits it: Opt, Gen, GenCust, Ctl, Prep, Outf,
 *             List, Sctl (named like the dialog procedures)
 *   control   the control id in that dialog's template (0: none). The ids
 *             header gives it the name ID_<variable> (ID_<array>_<n> for an
 *             element); a radio group's buttons are ID_<variable>_0 ... in
 *             the order of the values they select
 *   binding   how the dialog's common code shows and reads it:
 *             Check     a check box, shown at start and DEFAULT, read at OK
 *             Radio     a radio group, one button per meaning (below)
 *             Text      an entry field limited to the text's size
 *             Limit(n)  an entry field limited to n characters, read back
 *                       into the whole text
 *             Live      a check box shown at start and DEFAULT whose clicks
 *                       the dialog's own code handles (never read at OK)
 *             Own       shown and read by the dialog's own code only
 *             None      no control
 *   field, byte, bit, width
 *             the record field that stores it (- for none); bit 0 is the
 *             least significant bit of the 16-bit word at byte
 *   kind      what the field holds: Flag, Index, Text (offset of a string),
 *             Number (a 16-bit number kept as text; 0 reads back as the
 *             default text), Count(list) (the number of entries of list),
 *             List(count) (offset of the first entry), Choice1, Choice2,
 *             Choice3 (the value 1, 2 or 3 of one field, each selecting one
 *             flag; the Choice1 row carries the field), None
 *   step      the builder step that writes the field (- for none)
 *   switch    Sw(text): for a flag or index, the step appends text when the
 *             packed field is 1; for a choice, the switch of that choice; for
 *             a text, number or list, the switch the step puts before it.
 *             Own: the step's own code writes the switch
 *   meanings  what quelt show prints for the values 0, 1, ... of a field;
 *             a radio group has one button per meaning
 *
 * The rows run in the dialogs' order; the builder emits the plain switches
 * of a step in row order. The record's byte order is kLayout (record_layout.h).
 */
#ifndef QUELTOPT_OPTIONS_H
#define QUELTOPT_OPTIONS_H

// clang-format off
#define QUELT_OPTIONS(O, FULL)                                                                                                                                                    \
/*  variable         type                    default dialog   control binding   field              byte bit width kind                  step                 switch     meanings */ \
  /* Optimization */                                                                                                                                                             \
  O(OptNone,         Flag,                   0,      Opt,     357,    Live,     optnone,            0,  0,  1,   Flag,                 Optimization,        Own,       ())        \
  O(Optall,          Flag,                   0,      Opt,     358,    Live,     optmax,             0,  1,  1,   Flag,                 Optimization,        Own,       ())        \
  O(OptOptions[0],   Elem,                   1,      Opt,     359,    Live,     optspeed,           0,  2,  1,   Flag,                 Optimization,        Own,       ())        \
  O(OptOptions[1],   Elem,                   0,      Opt,     360,    Live,     optloop,            0,  3,  1,   Flag,                 Optimization,        Own,       ())        \
  O(OptOptions[2],   Elem,                   0,      Opt,     361,    Live,     optprecise,         0,  4,  1,   Flag,                 Optimization,        Own,       ())        \
  O(OptOptions[3],   Elem,                   0,      Opt,     362,    Live,     optaliasfn,         0,  5,  1,   Flag,                 Optimization,        Own,       ())        \
  O(OptOptions[4],   Elem,                   0,      Opt,     363,    Live,     optspace,           0,  6,  1,   Flag,                 Optimization,        Own,       ())        \
  O(OptOptions[5],   Elem,                   0,      Opt,     364,    Live,     optialias,          0,  7,  1,   Flag,                 Optimization,        Own,       ())        \
  O(OptOptions[6],   Elem,                   0,      Opt,     365,    Live,     optintrins,         0,  8,  1,   Flag,                 Optimization,        Own,       ())        \
  O(OptOptions[7],   Elem,                   0,      Opt,     366,    Live,     optunsafe,          0,  9,  1,   Flag,                 Optimization,        Own,       ())        \
  O(OptOptions[8],   Elem,                   0,      Opt,     367,    Live,     optinliner,         0, 10,  1,   Flag,                 Optimization,        Own,       ())        \
  /* Code generation */                                                                                                                                                          \
  O(GenModelix,      Index,                  0,      Gen,     401,    Radio,    MemoryModel,        2,  3,  3,   Index,                CodeGenerationPack,  Own,                   \
    ("small", "medium", "compact", "large", "huge", "custom"))                                                                                                                   \
  O(GenFloatix,      Index,                  3,      Gen,     408,    Radio,    FloatOption,        2,  0,  3,   Index,                CodeGenerationPack,  Own,                   \
    ("calls with alternate math", "calls with emulator", "calls with 80x87 library", "inline with emulator", "inline with 80x87 library"))                                         \
  O(GenPascal,       Flag,                   0,      Gen,     414,    Check,    PascalLink,         0, 11,  1,   Flag,                 CodeGenerationPack,  Own,       ())        \
  O(GenPm,           Flag,                   0,      Gen,     415,    Check,    PMLink,             0, 12,  1,   Flag,                 CodeGenerationPack,  Own,       ())        \
  O(GenNstack,       Flag,                   0,      Gen,     416,    Check,    NoStackPrb,         0, 13,  1,   Flag,                 CodeGenerationPack,  Own,       ())        \
  O(GenConst,        Flag,                   0,      Gen,     417,    Check,    StringinCs,         0, 14,  1,   Flag,                 CodeGenerationPack,  Own,       ())        \
  O(Genthresh,       Flag,                   0,      Gen,     418,    Check,    DataThresh,         0, 15,  1,   Flag,                 CodeGenerationPack,  Own,       ())        \
  O(Genthreshamount, Text<GEN_THRESH_SIZE>,  "",     Gen,     419,    Limit(8), DataThreshAmt,     32,  0, 16,   Number,               CodeGenerationPack,  Own,       ())        \
  /* Custom storage model */                                                                                                                                                     \
  O(GenCustCodeix,   Index,                  0,      GenCust, 502,    Radio,    CustModelCode,      2,  6,  1,   Index,                CodeGenerationPack,  Own,       ("short", "long")) \
  O(GenCustDataix,   Index,                  0,      GenCust, 505,    Radio,    CustModelData,      2,  7,  2,   Index,                CodeGenerationPack,  Own,       ("near", "far", "huge")) \
  O(GenCustSegmix,   Index,                  0,      GenCust, 509,    Radio,    CustModelSetS,      2,  9,  2,   Index,                CodeGenerationPack,  Own,                   \
    ("SS equals DS", "SS differs from DS, DS saved", "SS differs from DS, DS not saved"))                                                                                        \
  /* General control */                                                                                                                                                          \
  O(CtlObjTypeix,    Index,                  0,      Ctl,     602,    Radio,    ObjectisExe,        2, 11,  1,   Index,                GeneralControl,      Sw("/DDLL "), ("EXE", "DLL")) \
  O(CtlDefLib,       Flag,                   0,      Ctl,     612,    Check,    RemoveDefLib,       4,  1,  1,   Flag,                 GeneralControl,      Sw("/Zl "), ())       \
  FULL(CtlUseB1,     Flag,                   0,      Ctl,     613,    Check,    UseB1,              6,  2,  1,   Flag,                 GeneralControl,      Sw("/B1 C1L.EXE "), ()) \
  O(CtlDebNone,      Flag,                   1,      Ctl,     605,    Live,     -,                  -,  -,  -,   None,                 -,                   Own,       ())        \
  O(CtlDebLine,      Flag,                   0,      Ctl,     606,    Live,     DebLineNum,         2, 12,  1,   Flag,                 GeneralControl,      Sw("/Zd "), ())       \
  O(CtlDebSym,       Flag,                   0,      Ctl,     607,    Live,     DebSymDeb,          2, 13,  1,   Flag,                 GeneralControl,      Sw("/Zi "), ())       \
  O(CtlNameLen,      Text<CTL_NAMELEN_SIZE>, "31",   Ctl,     608,    Text,     ExternNameLgth,    30,  0, 16,   Number,               GeneralControl,      Sw("/H"),  ())        \
  O(CtlVersion,      Text<CTL_VERSION_SIZE>, "",     Ctl,     609,    Text,     VersionStringoff,  38,  0, 16,   Text,                 NamedStrings,        Sw("/V"),  ())        \
  O(CtlDataSeg,      Text<CTL_SEGNAME_SIZE>, "",     Ctl,     610,    Text,     DsegNameoff,       34,  0, 16,   Text,                 NamedStrings,        Sw("/ND"), ())        \
  O(CtlCodeSeg,      Text<CTL_SEGNAME_SIZE>, "",     Ctl,     611,    Text,     CsegNameoff,       36,  0, 16,   Text,                 NamedStrings,        Sw("/NT"), ())        \
  /* Preprocessor */                                                                                                                                                             \
  O(boolLstFile,     Flag,                   0,      Prep,    702,    Check,    Prepoutput,         4,  2,  2,   Choice1,              PreprocessorListing, Sw("/P "),             \
    ("none", "to a file", "to standard output with #line", "to standard output without #line"))                                                                                  \
  O(boolListSOWL,    Flag,                   0,      Prep,    703,    Check,    Prepoutput,         4,  2,  2,   Choice2,              PreprocessorListing, Sw("/E "), ())        \
  O(boolListSONL,    Flag,                   0,      Prep,    704,    Check,    Prepoutput,         4,  2,  2,   Choice3,              PreprocessorListing, Sw("/EP "), ())       \
  O(boolPrepComment, Flag,                   0,      Prep,    705,    Check,    SaveComments,       2, 14,  1,   Flag,                 PreprocessorFlags,   Sw("/C "), ())        \
  O(boolPrepExclude, Flag,                   0,      Prep,    706,    Check,    ExcludeStd,         2, 15,  1,   Flag,                 PreprocessorFlags,   Sw("/X "), ())        \
  O(boolPrepUndAll,  Flag,                   0,      Prep,    707,    Check,    UndefineAll,        4,  0,  1,   Flag,                 PreprocessorFlags,   Sw("/x "), ())        \
  O(PrepInclCount,   Count,                  0,      Prep,    0,      None,     NumIncludePaths,   18,  0, 16,   Count(PrepIncludeDir),PreprocessorLists,   Own,       ())        \
  O(PrepIncludeDir,  List<PREP_INCL_MAX>,    Kept,   Prep,    708,    Own,      IncludePathoff,    20,  0, 16,   List(PrepInclCount),  PreprocessorLists,   Sw("/I"),  ())        \
  O(PrepDefCount,    Count,                  0,      Prep,    0,      None,     NumDefinedMacros,  22,  0, 16,   Count(PrepDefines),   PreprocessorLists,   Own,       ())        \
  O(PrepDefines,     List<PREP_DEF_MAX>,     Kept,   Prep,    709,    Own,      DefinedMacrooff,   24,  0, 16,   List(PrepDefCount),   PreprocessorLists,   Sw("/D"),  ())        \
  O(PrepUnDefCount,  Count,                  0,      Prep,    0,      None,     NumUnDefinedMacros,26,  0, 16,   Count(PrepUndefines), PreprocessorLists,   Own,       ())        \
  O(PrepUndefines,   List<PREP_UNDEF_MAX>,   Kept,   Prep,    710,    Own,      UnDefinedMacrooff, 28,  0, 16,   List(PrepUnDefCount), PreprocessorLists,   Sw("/U"),  ())        \
  /* Output files */                                                                                                                                                             \
  O(OutSrcList,      Flag,                   0,      Outf,    801,    Check,    SrcListRequired,    4,  4,  1,   Flag,                 OutputFiles,         Own,       ())        \
  O(OutMap,          Flag,                   0,      Outf,    803,    Check,    MapFileRequired,    4,  5,  1,   Flag,                 OutputFiles,         Own,       ())        \
  O(OutObjList,      Flag,                   0,      Outf,    807,    Check,    ObjectListReq,      4,  6,  2,   Choice1,              OutputFiles,         Sw("/Fl"),             \
    ("none", "object listing", "assembly listing", "combined listing"))                                                                                                          \
  O(OutAsmList,      Flag,                   0,      Outf,    808,    Check,    ObjectListReq,      4,  6,  2,   Choice2,              OutputFiles,         Sw("/Fa"), ())        \
  O(OutComList,      Flag,                   0,      Outf,    809,    Check,    ObjectListReq,      4,  6,  2,   Choice3,              OutputFiles,         Sw("/Fc"), ())        \
  O(OutSrcName,      Text<OUT_NAME_SIZE>,    "",     Outf,    802,    Text,     SrcListFileoff,     8,  0, 16,   Text,                 OutputFiles,         Sw("/Fs"), ())        \
  O(OutMapName,      Text<OUT_NAME_SIZE>,    "",     Outf,    804,    Text,     MapListFileoff,    10,  0, 16,   Text,                 OutputFiles,         Sw("/Fm"), ())        \
  O(OutObjFname,     Text<OUT_NAME_SIZE>,    "",     Outf,    805,    Text,     ObjListFileoff,    12,  0, 16,   Text,                 OutputFiles,         Own,       ())        \
  O(OutObjName,      Text<OUT_NAME_SIZE>,    "",     Outf,    810,    Text,     ObjFileNameoff,    14,  0, 16,   Text,                 OutputFiles,         Sw("/Fo"), ())        \
  O(OutExeName,      Text<OUT_NAME_SIZE>,    "",     Outf,    811,    Text,     ExeFileNameoff,    16,  0, 16,   Text,                 OutputFiles,         Sw("/Fe"), ())        \
  /* Listing */                                                                                                                                                                  \
  O(LstWarnix,       Index,                  2,      List,    902,    Radio,    WarningLevel,       4,  8,  2,   Index,                Listing,             Own,       ("0", "1", "2", "3")) \
  O(LstLine,         Text<LST_NUM_SIZE>,     "",     List,    906,    Text,     LineWidth,         40,  0, 16,   Number,               Listing,             Sw("/Sl"), ())        \
  O(LstPage,         Text<LST_NUM_SIZE>,     "",     List,    907,    Text,     PageLength,        42,  0, 16,   Number,               Listing,             Sw("/Sp"), ())        \
  O(LstTitle,        Text<LST_TITLE_SIZE>,   "",     List,    908,    Text,     Titlestringoff,    44,  0, 16,   Text,                 Listing,             Sw("/St"), ())        \
  O(LstSubTitle,     Text<LST_TITLE_SIZE>,   "",     List,    909,    Text,     SubTitlestringoff, 46,  0, 16,   Text,                 Listing,             Sw("/Ss"), ())        \
  /* Source code control */                                                                                                                                                      \
  O(SctlConly,       Flag,                   0,      Sctl,    1008,   Check,    CompileOnly,        4, 10,  1,   Flag,                 SourceControl,       Sw("/c "), ())        \
  O(SctlSyntax,      Flag,                   0,      Sctl,    1002,   Check,    SyntaxCheck,        4, 11,  1,   Flag,                 SourceControl,       Sw("/Zs "), ())       \
  O(SctlDecl,        Flag,                   0,      Sctl,    1003,   Check,    GenerateDecl,       4, 12,  1,   Flag,                 SourceControl,       Sw("/Zg "), ())       \
  O(SctlDext,        Flag,                   0,      Sctl,    1001,   Check,    DisableExten,       4, 13,  1,   Flag,                 SourceControl,       Sw("/Za "), ())       \
  O(SctlJ,           Flag,                   0,      Sctl,    1009,   Check,    CharisUnsigned,     4, 14,  1,   Flag,                 SourceControl,       Sw("/J "), ())        \
  O(SctlCaseI,       Flag,                   0,      Sctl,    1010,   Check,    CaseInsensitive,    4, 15,  1,   Flag,                 SourceControl,       Sw("/Zc "), ())       \
  O(SctlPackix,      Index,                  2,      Sctl,    1005,   Radio,    StructPack,         6,  0,  2,   Index,                SourceControl,       Own,       ("byte", "word", "doubleword"))
// clang-format on

/* ---- Helpers for the uses of the table ---- */

#define QUELT_CAT_(a, b) a##b
#define QUELT_CAT(a, b) QUELT_CAT_(a, b)
#define QUELT_EXPAND(...) __VA_ARGS__
#define QUELT_IGNORE(...)

/* The kind column, one row per kind: (the FieldKind it names, whether the
 * row carries a record field, its choice value or 0). */
#define QUELT_KIND_Flag (Flag, 1, 0)
#define QUELT_KIND_Index (Index, 1, 0)
#define QUELT_KIND_Text (Text, 1, 0)
#define QUELT_KIND_Number (Number, 1, 0)
#define QUELT_KIND_Count(list) (Count, 1, 0)
#define QUELT_KIND_List(count) (List, 1, 0)
#define QUELT_KIND_Choice1 (Choice, 1, 1)
#define QUELT_KIND_Choice2 (Choice, 0, 2)
#define QUELT_KIND_Choice3 (Choice, 0, 3)
#define QUELT_KIND_None (None, 0, 0)
#define QUELT_CALL(m, args) m args
#define QUELT_KIND_NAME_(name, field, choice) name
#define QUELT_KIND_FIELD_(name, field, choice) field
#define QUELT_KIND_CHOICE_(name, field, choice) choice

/* The FieldKind a row's kind column names (record_layout.h). */
#define QUELT_FIELD_KIND(kind) QUELT_CALL(QUELT_KIND_NAME_, QUELT_CAT(QUELT_KIND_, kind))

/* QUELT_IF_FIELD(kind)(m, args...) expands m(args...) for a row that
 * carries a record field, and nothing for one that does not. */
#define QUELT_APPLY_1(m, ...) m(__VA_ARGS__)
#define QUELT_APPLY_0(m, ...)
#define QUELT_IF_FIELD(kind)                                                                       \
    QUELT_CAT(QUELT_APPLY_, QUELT_CALL(QUELT_KIND_FIELD_, QUELT_CAT(QUELT_KIND_, kind)))

/* QUELT_IF_CHOICE(kind)(m, args...): m(args..., value) for a Choice row. */
#define QUELT_CHOICE_APPLY_0(m, ...)
#define QUELT_CHOICE_APPLY_1(m, ...) m(__VA_ARGS__, 1)
#define QUELT_CHOICE_APPLY_2(m, ...) m(__VA_ARGS__, 2)
#define QUELT_CHOICE_APPLY_3(m, ...) m(__VA_ARGS__, 3)
#define QUELT_IF_CHOICE(kind)                                                                      \
    QUELT_CAT(QUELT_CHOICE_APPLY_, QUELT_CALL(QUELT_KIND_CHOICE_, QUELT_CAT(QUELT_KIND_, kind)))

/* The switch column: QUELT_SWITCH_TEXT gives the text of Sw(text), or a
 * null pointer for Own. */
#define QUELT_SWITCH_Sw(text) text
#define QUELT_SWITCH_Own nullptr
#define QUELT_SWITCH_TEXT(sw) QUELT_CAT(QUELT_SWITCH_, sw)

/* The binding column: whether the dialogs' common code handles the row. */
#define QUELT_BOUND_Check 1
#define QUELT_BOUND_Radio 1
#define QUELT_BOUND_Text 1
#define QUELT_BOUND_Limit(n) 1
#define QUELT_BOUND_Live 1
#define QUELT_BOUND_Own 0
#define QUELT_BOUND_None 0
#define QUELT_IF_BOUND(binding) QUELT_CAT(QUELT_APPLY_, QUELT_CAT(QUELT_BOUND_, binding))

#ifdef __cplusplus
#include <stdint.h>

namespace quelt {

/* The dialog column: the option dialogs, named like their procedures. */
enum class Dialog : uint8_t { Opt, Gen, GenCust, Ctl, Prep, Outf, List, Sctl };

/* The step column: the builder's steps, named like their functions, in the
 * order they run. */
enum class BuildStep : uint8_t {
    Prepare,
    Optimization,
    CodeGenerationPack,
    CodeGenerationSwitches,
    GeneralControl,
    NamedStrings,
    PreprocessorListing,
    PreprocessorFlags,
    PreprocessorLists,
    OutputFiles,
    Listing,
    SourceControl,
    Finish,
};

/* The default of a list's texts: the defaults leave them as they are. */
struct KeptText {};
inline constexpr KeptText Kept{};

} // namespace quelt
#endif

#endif
