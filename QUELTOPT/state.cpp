// state.cpp - definitions and defaults of the working state (see state.h).
#include "state.h"

#include <cstring>

USHORT OptNone;
USHORT Optall;
USHORT OptOptions[OPT_OPTIONS_COUNT];

SHORT GenModelix;
SHORT GenFloatix;
USHORT GenPascal;
USHORT GenPm;
USHORT GenNstack;
USHORT GenConst;
USHORT Genthresh;
char Genthreshamount[GEN_THRESH_SIZE];
SHORT GenCustCodeix;
SHORT GenCustDataix;
SHORT GenCustSegmix;

SHORT CtlObjTypeix;
USHORT CtlDefLib;
#ifndef QUELT_BASIC
USHORT CtlUseB1;
#endif
USHORT CtlDebNone;
USHORT CtlDebLine;
USHORT CtlDebSym;
char CtlNameLen[CTL_NAMELEN_SIZE];
char CtlVersion[CTL_VERSION_SIZE];
char CtlDataSeg[CTL_SEGNAME_SIZE];
char CtlCodeSeg[CTL_SEGNAME_SIZE];

USHORT boolLstFile;
USHORT boolListSOWL;
USHORT boolListSONL;
USHORT boolPrepComment;
USHORT boolPrepExclude;
USHORT boolPrepUndAll;
SHORT PrepInclCount;
char PrepIncludeDir[PREP_INCL_MAX][PREP_ENTRY_SIZE];
SHORT PrepDefCount;
char PrepDefines[PREP_DEF_MAX][PREP_ENTRY_SIZE];
SHORT PrepUnDefCount;
char PrepUndefines[PREP_UNDEF_MAX][PREP_ENTRY_SIZE];

USHORT OutSrcList;
USHORT OutMap;
USHORT OutObjList;
USHORT OutAsmList;
USHORT OutComList;
char OutSrcName[OUT_NAME_SIZE];
char OutMapName[OUT_NAME_SIZE];
char OutObjFname[OUT_NAME_SIZE];
char OutObjName[OUT_NAME_SIZE];
char OutExeName[OUT_NAME_SIZE];

SHORT LstWarnix;
char LstLine[LST_NUM_SIZE];
char LstPage[LST_NUM_SIZE];
char LstTitle[LST_TITLE_SIZE];
char LstSubTitle[LST_TITLE_SIZE];

USHORT SctlConly;
USHORT SctlSyntax;
USHORT SctlDecl;
USHORT SctlDext;
USHORT SctlJ;
USHORT SctlCaseI;
SHORT SctlPackix;

uint8_t *ivs;
ULONG *complen;
PSZ outstring;
ULONG outlen;
PSZ saveFilename;
HWND handleTorvex;
USHORT handleDLL;
HAB hab;
ULONG *SaveAction;
#ifndef QUELT_BASIC
LONG returncode;
#endif

USHORT OptActive;
USHORT CGenActive;
USHORT CtlActive;
USHORT PrepActive;
USHORT OutfActive;
USHORT ListActive;
USHORT SctlActive;
RECTL parent;
RECTL tb;
RECTL child;
HWND hwndOptNone;
HWND hwndOptAll;
HWND hwndOptions[OPT_OPTIONS_COUNT];
HWND hwndGenNstack;
HWND hwndDebNone;
HWND hwndDebLine;
HWND hwndDebSym;

// The defaults, one group per option dialog; the DEFAULT button of each
// dialog loads its group, a call with bit 2 of *Action loads them all.

void DefaultOptimization(void) {
    OptNone = 0;
    Optall = 0;
    for (auto &o : OptOptions)
        o = 0;
    OptOptions[0] = 1;
}

void DefaultCodeGeneration(void) {
    GenModelix = 0;
    GenFloatix = 3;
    GenPascal = GenPm = GenNstack = GenConst = Genthresh = 0;
    Genthreshamount[0] = '\0';
}

void DefaultCustomModel(void) {
    GenCustCodeix = GenCustDataix = GenCustSegmix = 0;
}

void DefaultGeneralControl(void) {
    CtlObjTypeix = 0;
    CtlDefLib = 0;
#ifndef QUELT_BASIC
    CtlUseB1 = 0;
#endif
    CtlDebNone = 1;
    CtlDebLine = CtlDebSym = 0;
    std::strcpy(CtlNameLen, "31");
    CtlVersion[0] = CtlDataSeg[0] = CtlCodeSeg[0] = '\0';
}

void DefaultPreprocessor(void) {
    boolLstFile = boolListSOWL = boolListSONL = 0;
    boolPrepComment = boolPrepExclude = boolPrepUndAll = 0;
    PrepInclCount = PrepDefCount = PrepUnDefCount = 0; // the entry texts are kept
}

void DefaultOutputFiles(void) {
    OutSrcList = OutMap = OutObjList = OutAsmList = OutComList = 0;
    OutSrcName[0] = OutMapName[0] = OutObjFname[0] = OutObjName[0] = OutExeName[0] = '\0';
}

void DefaultListing(void) {
    LstWarnix = 2;
    LstLine[0] = LstPage[0] = LstTitle[0] = LstSubTitle[0] = '\0';
}

void DefaultSourceControl(void) {
    SctlConly = SctlSyntax = SctlDecl = SctlDext = SctlJ = SctlCaseI = 0;
    SctlPackix = 2;
}

void LoadDefaults(void) {
    DefaultOptimization();
    DefaultCodeGeneration();
    DefaultCustomModel();
    DefaultGeneralControl();
    DefaultPreprocessor();
    DefaultOutputFiles();
    DefaultListing();
    DefaultSourceControl();
}
