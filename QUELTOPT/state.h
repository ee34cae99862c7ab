/*
 * state.h - the working state of the compile-options library.
 *
 * A fixed set of module-level variables, one instance per process, zero when
 * the library is loaded, refilled at every GETCOMPILEOPTS call from the
 * options record or from the defaults. Every dialog reads and edits these
 * names; the invocation-string builder writes the record and the string from
 * them. Flags are 16-bit values holding 0 or 1, indexes signed 16-bit, texts
 * NUL-terminated arrays of the size given (the longest text is one less).
 *
 * The basic build (QUELT_BASIC) has no CtlUseB1 and no returncode. It keeps
 * outlen, though only as the bound its builder never writes past.
 */
#ifndef QUELTOPT_STATE_H
#define QUELTOPT_STATE_H

#include "pmwin.h"

#include <stdint.h>

/* Sizes of the text fields and lists. */
enum {
    GEN_THRESH_SIZE = 10,
    CTL_NAMELEN_SIZE = 4,
    CTL_VERSION_SIZE = 256,
    CTL_SEGNAME_SIZE = 41,
    PREP_ENTRY_SIZE = 260,
    PREP_INCL_MAX = 15,
    PREP_DEF_MAX = 15,
    PREP_UNDEF_MAX = 5,
    OUT_NAME_SIZE = 260,
    LST_NUM_SIZE = 4,
    LST_TITLE_SIZE = 100,
    OPT_OPTIONS_COUNT = 9,
};

/* Optimization. */
extern USHORT OptNone;
extern USHORT Optall;
extern USHORT OptOptions[OPT_OPTIONS_COUNT];

/* Code generation. */
extern SHORT GenModelix;
extern SHORT GenFloatix;
extern USHORT GenPascal;
extern USHORT GenPm;
extern USHORT GenNstack;
extern USHORT GenConst;
extern USHORT Genthresh;
extern char Genthreshamount[GEN_THRESH_SIZE];
extern SHORT GenCustCodeix;
extern SHORT GenCustDataix;
extern SHORT GenCustSegmix;

/* General control. */
extern SHORT CtlObjTypeix;
extern USHORT CtlDefLib;
#ifndef QUELT_BASIC
extern USHORT CtlUseB1;
#endif
extern USHORT CtlDebNone;
extern USHORT CtlDebLine;
extern USHORT CtlDebSym;
extern char CtlNameLen[CTL_NAMELEN_SIZE];
extern char CtlVersion[CTL_VERSION_SIZE];
extern char CtlDataSeg[CTL_SEGNAME_SIZE];
extern char CtlCodeSeg[CTL_SEGNAME_SIZE];

/* Preprocessor. */
extern USHORT boolLstFile;
extern USHORT boolListSOWL;
extern USHORT boolListSONL;
extern USHORT boolPrepComment;
extern USHORT boolPrepExclude;
extern USHORT boolPrepUndAll;
extern SHORT PrepInclCount;
extern char PrepIncludeDir[PREP_INCL_MAX][PREP_ENTRY_SIZE];
extern SHORT PrepDefCount;
extern char PrepDefines[PREP_DEF_MAX][PREP_ENTRY_SIZE];
extern SHORT PrepUnDefCount;
extern char PrepUndefines[PREP_UNDEF_MAX][PREP_ENTRY_SIZE];

/* Output files. */
extern USHORT OutSrcList;
extern USHORT OutMap;
extern USHORT OutObjList;
extern USHORT OutAsmList;
extern USHORT OutComList;
extern char OutSrcName[OUT_NAME_SIZE];
extern char OutMapName[OUT_NAME_SIZE];
extern char OutObjFname[OUT_NAME_SIZE];
extern char OutObjName[OUT_NAME_SIZE];
extern char OutExeName[OUT_NAME_SIZE];

/* Listing. */
extern SHORT LstWarnix;
extern char LstLine[LST_NUM_SIZE];
extern char LstPage[LST_NUM_SIZE];
extern char LstTitle[LST_TITLE_SIZE];
extern char LstSubTitle[LST_TITLE_SIZE];

/* Source code control. */
extern USHORT SctlConly;
extern USHORT SctlSyntax;
extern USHORT SctlDecl;
extern USHORT SctlDext;
extern USHORT SctlJ;
extern USHORT SctlCaseI;
extern SHORT SctlPackix;

/* Call context, set by each call. */
extern uint8_t *ivs;
extern ULONG *complen;
extern PSZ outstring;
extern ULONG outlen;
extern PSZ saveFilename;
extern HWND handleTorvex;
extern USHORT handleDLL;
extern HAB hab;
extern ULONG *SaveAction;
#ifndef QUELT_BASIC
extern LONG returncode;
#endif

/* Dialog coordination. */
extern USHORT OptActive;
extern USHORT CGenActive;
extern USHORT CtlActive;
extern USHORT PrepActive;
extern USHORT OutfActive;
extern USHORT ListActive;
extern USHORT SctlActive;
extern RECTL parent;
extern RECTL tb;
extern RECTL child;
extern HWND hwndOptNone;
extern HWND hwndOptAll;
extern HWND hwndOptions[OPT_OPTIONS_COUNT];
extern HWND hwndGenNstack;
extern HWND hwndDebNone;
extern HWND hwndDebLine;
extern HWND hwndDebSym;

/* Loads the defaults of every working-state variable (the list texts are
 * kept, only their counts are reset). */
void LoadDefaults(void);

/* The defaults of one dialog's variables each (the Code Generation dialog's
 * DEFAULT leaves the custom model alone); LoadDefaults loads all of them. */
void DefaultOptimization(void);
void DefaultCodeGeneration(void);
void DefaultCustomModel(void);
void DefaultGeneralControl(void);
void DefaultPreprocessor(void);
void DefaultOutputFiles(void);
void DefaultListing(void);
void DefaultSourceControl(void);

#endif
