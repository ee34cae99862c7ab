/*
 * options.h - the table of options: one row per working-state variable of
 * the option dialogs, stating everything about it in one place. A row is an
 * Option written with named members; what it leaves out takes the default
 * the struct gives. Its members, in the order a row writes them:
 *
 *   var       the working-state name ("OptOptions[3]": an element of the
 *             array of the nine single optimizations)
 *   fullOnly  the row exists in the full build only
 *   type      Flag (16-bit 0/1, the default), Index (signed 16-bit), Count
 *             (signed 16-bit, the entries of a list), Text (size bytes,
 *             NUL-terminated), Number (a Text holding a number), TextList
 *             (size entries of PREP_ENTRY_SIZE bytes)
 *   initial   what the defaults load into a Flag, Index or Count
 *   text      what the defaults load into a Text or Number; the defaults
 *             leave a TextList's texts as they are
 *   dialog    the dialog that edits it: Opt, Gen, GenCust, Ctl, Prep, Outf,
 *             List, Sctl (named like the dialog procedures)
 *   control   the control id in that dialog's template (0: none). The ids
 *             header gives it the name ID_<var> (ID_<array>_<n> for an
 *             element); a radio group's buttons are ID_<var>_0 ... in the
 *             order of the values they select
 *   show      how the dialog's common code shows and reads it:
 *             Check     a check box, shown at start and DEFAULT, read at OK
 *             Radio     a radio group, one button per meaning (below)
 *             Entry     an entry field limited to limit characters (0: the
 *                       text's size less its NUL), read back into the text
 *             Live      a check box shown at start and DEFAULT whose clicks
 *                       the dialog's own code handles (never read at OK)
 *             Hooks     shown and read by the dialog's own code only
 *             None      no control (the default)
 *   field, at the record field that stores it, at Bits(byte, bit, width) of
 *             the 16-bit word at byte (bit 0 the least significant) or the
 *             whole Word(byte). A Flag with a choice is one value of a
 *             field shared by three flags: choice 1 carries the field's
 *             place, choices 2 and 3 name the field only
 *   list      a Count: the TextList whose entries it counts
 *   step      the builder step that writes its switch (and the field of a
 *             text, number, list or choice)
 *   sw        its switch:
 *             Set(on)         a flag or index: on when the packed field is
 *                             1; a choice: on when the choice is made
 *             Set(on, off)    off otherwise
 *             Values(v0, ...) the text of the packed field's value
 *             Value(sw)       sw, the index in decimal and a blank, unless
 *                             the index holds its default
 *             Before(sw)      a text or number: sw, the text and a blank
 *                             when the text is not empty; a text goes to the
 *                             string area whole
 *             NotDefault(sw)  a number: sw, the text and a blank unless it
 *                             reads as 0 or as the default
 *             Name(sw)        a text: sw, then the name to the string and the
 *                             string area character by character, a blank
 *             Each(sw)        a list: sw before each entry that is not empty
 *             File(sw)        a file name's switch that the step's own code
 *                             writes when it asks for the file
 *             Own             the step's own code writes it
 *             (none)          the row has no switch
 *   meanings  what quelt show prints for the values 0, 1, ... of its field;
 *             a radio group has one button per meaning
 *   helpName  the name its help panel gives it where the template does not
 *             (an entry field's, an editor's): a check box's is its text, a
 *             radio group's its group box's
 *   help      what its help panel says of it, in our own words (a row with a
 *             control the common code or the hooks show must have one)
 *
 * The rows run in the dialogs' order; a step writes the plain switches of
 * its rows in row order. The record's byte order is kLayout (record_layout.h).
 * The compiler checks the table: the fields tile the record's header, no two
 * controls of one dialog share an id, every name a row refers to exists.
 */
#ifndef QUELTOPT_OPTIONS_H
#define QUELTOPT_OPTIONS_H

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

#ifdef __cplusplus
#include <cstddef>
#include <string_view>

namespace quelt {

/* The option dialogs, named like their procedures. */
enum class Dialog : uint8_t { Opt, Gen, GenCust, Ctl, Prep, Outf, List, Sctl };

/* The builder's steps, named like their functions, in the order they run. */
enum class BuildStep : uint8_t {
    Prepare,
    Optimization,
    CodeGenerationPack,
    CodeGenerationFlags,
    DataThreshold,
    MemoryModel,
    FloatingPoint,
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

enum class Type : uint8_t { Flag, Index, Count, Text, Number, TextList };
enum class Show : uint8_t { None, Check, Radio, Entry, Live, Hooks };

/* What a record field holds. Flag: one bit, a 0/1 working-state flag. Index:
 * a number copied to a signed 16-bit index. Choice: values 1..3 each select
 * one of three flags. Count: the number of entries of a list. List: offset
 * of a list's first entry. Text: offset of a single string. Number: a 16-bit
 * number kept as text in the working state. */
enum class FieldKind : uint8_t { Flag, Index, Choice, Count, List, Text, Number };

struct Place {
    uint8_t byte = 0;
    uint8_t bit = 0;
    uint8_t width = 0;
};
constexpr Place Bits(uint8_t byte, uint8_t bit, uint8_t width = 1) {
    return {byte, bit, width};
}
constexpr Place Word(uint8_t byte) {
    return {byte, 0, 16};
}

enum class Rule : uint8_t { None, Own, Set, Values, Value, Before, NotDefault, Name, Each, File };

inline constexpr unsigned kMaxValues = 8; // a field of up to three bits

struct Switch {
    Rule rule = Rule::None;
    const char *text[kMaxValues] = {}; // Set: on, off; Values: one per value; else the switch
};
constexpr Switch Set(const char *on, const char *off = "") {
    return {Rule::Set, {on, off}};
}
template <class... T> constexpr Switch Values(T... texts) {
    static_assert(sizeof...(T) <= kMaxValues);
    return {Rule::Values, {texts...}};
}
constexpr Switch Value(const char *sw) {
    return {Rule::Value, {sw}};
}
constexpr Switch Before(const char *sw) {
    return {Rule::Before, {sw}};
}
constexpr Switch NotDefault(const char *sw) {
    return {Rule::NotDefault, {sw}};
}
constexpr Switch Name(const char *sw) {
    return {Rule::Name, {sw}};
}
constexpr Switch Each(const char *sw) {
    return {Rule::Each, {sw}};
}
constexpr Switch File(const char *sw) {
    return {Rule::File, {sw}};
}
inline constexpr Switch Own{Rule::Own, {}};

struct Option {
    const char *var;
    bool fullOnly = false;
    Type type = Type::Flag;
    uint16_t size = 0;
    int initial = 0;
    const char *text = "";
    Dialog dialog = Dialog::Opt;
    uint16_t control = 0;
    Show show = Show::None;
    uint8_t limit = 0;
    const char *field = nullptr;
    Place at = {};
    uint8_t choice = 0;
    const char *list = nullptr;
    BuildStep step = BuildStep::Prepare;
    Switch sw = {};
    const char *meanings[kMaxValues] = {};
    const char *helpName = "";
    const char *help = nullptr;
};

namespace table {
using enum Dialog;
using enum BuildStep;
using enum Type;
using enum Show;

// clang-format off
inline constexpr Option kOptions[] = {
    /* Optimization */
    {.var = "OptNone", .dialog = Opt, .control = 357, .show = Live,
     .field = "optnone", .at = Bits(0, 0), .step = Optimization, .sw = Own,
     .help = "Turns every optimization off; the single optimizations below are cleared and "
             "cannot be chosen."},
    {.var = "Optall", .dialog = Opt, .control = 358, .show = Live,
     .field = "optmax", .at = Bits(0, 1), .step = Optimization, .sw = Own,
     .help = "Lets the compiler use every optimization at once. It also sets the debugger "
             "control to None and turns stack checking off."},
    {.var = "OptOptions[0]", .initial = 1, .dialog = Opt, .control = 359, .show = Live,
     .field = "optspeed", .at = Bits(0, 2), .step = Optimization, .sw = Own,
     .help = "Prefers faster code where speed and size pull apart."},
    {.var = "OptOptions[1]", .dialog = Opt, .control = 360, .show = Live,
     .field = "optloop", .at = Bits(0, 3), .step = Optimization, .sw = Own,
     .help = "Optimizes loops: work that does not change moves out of them and their values "
             "stay in registers."},
    {.var = "OptOptions[2]", .dialog = Opt, .control = 361, .show = Live,
     .field = "optprecise", .at = Bits(0, 4), .step = Optimization, .sw = Own,
     .help = "Keeps floating-point results consistent by storing intermediate values instead "
             "of holding them at higher precision."},
    {.var = "OptOptions[3]", .dialog = Opt, .control = 362, .show = Live,
     .field = "optaliasfn", .at = Bits(0, 5), .step = Optimization, .sw = Own,
     .help = "Lets the compiler assume that a variable is reached under another name only "
             "across function calls."},
    {.var = "OptOptions[4]", .dialog = Opt, .control = 363, .show = Live,
     .field = "optspace", .at = Bits(0, 6), .step = Optimization, .sw = Own,
     .help = "Prefers smaller code where speed and size pull apart."},
    {.var = "OptOptions[5]", .dialog = Opt, .control = 364, .show = Live,
     .field = "optialias", .at = Bits(0, 7), .step = Optimization, .sw = Own,
     .help = "Lets the compiler assume that no variable is ever reached under two names."},
    {.var = "OptOptions[6]", .dialog = Opt, .control = 365, .show = Live,
     .field = "optintrins", .at = Bits(0, 8), .step = Optimization, .sw = Own,
     .help = "Puts common library functions in line instead of calling them."},
    {.var = "OptOptions[7]", .dialog = Opt, .control = 366, .show = Live,
     .field = "optunsafe", .at = Bits(0, 9), .step = Optimization, .sw = Own,
     .help = "Leaves out the optimizations that may change what a program does in rare cases."},
    {.var = "OptOptions[8]", .dialog = Opt, .control = 367, .show = Live,
     .field = "optinliner", .at = Bits(0, 10), .step = Optimization, .sw = Own,
     .help = "Lets each function return through one common exit instead of returning in line."},
    /* Code generation */
    {.var = "GenModelix", .type = Index, .dialog = Gen, .control = 401, .show = Radio,
     .field = "MemoryModel", .at = Bits(2, 3, 3), .step = MemoryModel, .sw = Own,
     .meanings = {"small", "medium", "compact", "large", "huge", "custom"},
     .help = "How code and data are addressed: with near (16-bit) or far (segment and offset) "
             "pointers. Custom Model opens the Custom Storage Model dialog to choose each "
             "part."},
    {.var = "GenFloatix", .type = Index, .initial = 3, .dialog = Gen, .control = 408, .show = Radio,
     .field = "FloatOption", .at = Bits(2, 0, 3), .step = FloatingPoint,
     .sw = Values("/FPa ", "/FPc ", "/FPc87 ", "", "/FPi87 "),
     .meanings = {"calls with alternate math", "calls with emulator", "calls with 80x87 library",
                  "inline with emulator", "inline with 80x87 library"},
     .help = "How floating-point arithmetic is done: through calls or in line, on the 80x87 "
             "coprocessor, with its emulator or with the alternate math library."},
    {.var = "GenPascal", .dialog = Gen, .control = 414, .show = Check,
     .field = "PascalLink", .at = Bits(0, 11), .step = CodeGenerationFlags, .sw = Set("/Gc "),
     .help = "Calls functions the Pascal way: arguments pushed from left to right, and the "
             "called function removes them."},
    {.var = "GenPm", .dialog = Gen, .control = 415, .show = Check,
     .field = "PMLink", .at = Bits(0, 12), .step = CodeGenerationFlags, .sw = Set("/Gw "),
     .help = "Adds the entry and exit code that functions called by the window system need."},
    {.var = "GenNstack", .dialog = Gen, .control = 416, .show = Check,
     .field = "NoStackPrb", .at = Bits(0, 13), .step = CodeGenerationFlags,
     .sw = Set("/G2s ", "/G2 "),
     .help = "Leaves out the stack check at the start of each function."},
    {.var = "GenConst", .dialog = Gen, .control = 417, .show = Check,
     .field = "StringinCs", .at = Bits(0, 14), .step = CodeGenerationFlags, .sw = Set("/Gm "),
     .help = "Puts string constants into the code segment, where they cannot be changed."},
    {.var = "Genthresh", .dialog = Gen, .control = 418, .show = Check,
     .field = "DataThresh", .at = Bits(0, 15), .step = DataThreshold, .sw = Own,
     .help = "Gives each data item larger than the threshold a far segment of its own."},
    {.var = "Genthreshamount", .type = Number, .size = GEN_THRESH_SIZE, .dialog = Gen,
     .control = 419, .show = Entry, .limit = 8,
     .field = "DataThreshAmt", .at = Word(32), .step = DataThreshold, .sw = Own,
     .helpName = "Data size threshold",
     .help = "The threshold in bytes, up to 8 digits; empty leaves it to the compiler."},
    /* Custom storage model */
    {.var = "GenCustCodeix", .type = Index, .dialog = GenCust, .control = 502, .show = Radio,
     .field = "CustModelCode", .at = Bits(2, 6), .step = MemoryModel, .sw = Own,
     .meanings = {"short", "long"},
     .help = "Short (near) or long (far) pointers for code."},
    {.var = "GenCustDataix", .type = Index, .dialog = GenCust, .control = 505, .show = Radio,
     .field = "CustModelData", .at = Bits(2, 7, 2), .step = MemoryModel, .sw = Own,
     .meanings = {"near", "far", "huge"},
     .help = "Near, far or huge pointers for data; huge pointers reach across segments."},
    {.var = "GenCustSegmix", .type = Index, .dialog = GenCust, .control = 509, .show = Radio,
     .field = "CustModelSetS", .at = Bits(2, 9, 2), .step = MemoryModel, .sw = Own,
     .meanings = {"SS equals DS", "SS differs from DS, DS saved",
                  "SS differs from DS, DS not saved"},
     .help = "Whether the stack segment is the data segment, and whether DS is loaded at each "
             "function's entry."},
    /* General control */
    {.var = "CtlObjTypeix", .type = Index, .dialog = Ctl, .control = 602, .show = Radio,
     .field = "ObjectisExe", .at = Bits(2, 11), .step = GeneralControl, .sw = Set("/DDLL "),
     .meanings = {"EXE", "DLL"},
     .help = "Builds a program (EXE) or a dynamic-link library (DLL)."},
    {.var = "CtlDefLib", .dialog = Ctl, .control = 612, .show = Check,
     .field = "RemoveDefLib", .at = Bits(4, 1), .step = GeneralControl, .sw = Set("/Zl "),
     .help = "Leaves the names of the default libraries out of the object file."},
    {.var = "CtlUseB1", .fullOnly = true, .dialog = Ctl, .control = 613, .show = Check,
     .field = "UseB1", .at = Bits(6, 2), .step = GeneralControl, .sw = Set("/B1 C1L.EXE "),
     .help = "Runs the compiler's first pass from C1L.EXE, the pass for large source files."},
    {.var = "CtlDebNone", .initial = 1, .dialog = Ctl, .control = 605, .show = Live,
     .help = "No debugging information. Checking Emit Line No. Info or Emit SYMDEB Info clears "
             "it and turns optimization off."},
    {.var = "CtlDebLine", .dialog = Ctl, .control = 606, .show = Live,
     .field = "DebLineNum", .at = Bits(2, 12), .step = GeneralControl, .sw = Set("/Zd "),
     .help = "Puts line numbers into the object file, for a debugger."},
    {.var = "CtlDebSym", .dialog = Ctl, .control = 607, .show = Live,
     .field = "DebSymDeb", .at = Bits(2, 13), .step = GeneralControl, .sw = Set("/Zi "),
     .help = "Puts full symbolic debugging information into the object file, for a debugger."},
    {.var = "CtlNameLen", .type = Number, .size = CTL_NAMELEN_SIZE, .text = "31", .dialog = Ctl,
     .control = 608, .show = Entry,
     .field = "ExternNameLgth", .at = Word(30), .step = GeneralControl, .sw = NotDefault("/H"),
     .helpName = "External Name Length",
     .help = "How many characters of an external name count."},
    {.var = "CtlVersion", .type = Text, .size = CTL_VERSION_SIZE, .dialog = Ctl, .control = 609,
     .show = Entry, .field = "VersionStringoff", .at = Word(38), .step = NamedStrings,
     .sw = Before("/V"),
     .helpName = "Version String",
     .help = "A version text the compiler writes into the object file."},
    {.var = "CtlDataSeg", .type = Text, .size = CTL_SEGNAME_SIZE, .dialog = Ctl, .control = 610,
     .show = Entry, .field = "DsegNameoff", .at = Word(34), .step = NamedStrings,
     .sw = Before("/ND"),
     .helpName = "Data Segment Name",
     .help = "The name of the data segment."},
    {.var = "CtlCodeSeg", .type = Text, .size = CTL_SEGNAME_SIZE, .dialog = Ctl, .control = 611,
     .show = Entry, .field = "CsegNameoff", .at = Word(36), .step = NamedStrings,
     .sw = Before("/NT"),
     .helpName = "Code Segment Name",
     .help = "The name of the code segment."},
    /* Preprocessor */
    {.var = "boolLstFile", .dialog = Prep, .control = 702, .show = Check,
     .field = "Prepoutput", .at = Bits(4, 2, 2), .choice = 1, .step = PreprocessorListing,
     .sw = Set("/P "),
     .meanings = {"none", "to a file", "to standard output with #line",
                  "to standard output without #line"},
     .help = "Writes the preprocessed source into a file instead of compiling it. Where more "
             "than one listing box is checked, the first of them counts."},
    {.var = "boolListSOWL", .dialog = Prep, .control = 703, .show = Check,
     .field = "Prepoutput", .choice = 2, .step = PreprocessorListing, .sw = Set("/E "),
     .help = "Writes the preprocessed source to standard output, with #line directives."},
    {.var = "boolListSONL", .dialog = Prep, .control = 704, .show = Check,
     .field = "Prepoutput", .choice = 3, .step = PreprocessorListing, .sw = Set("/EP "),
     .help = "Writes the preprocessed source to standard output, without #line directives."},
    {.var = "boolPrepComment", .dialog = Prep, .control = 705, .show = Check,
     .field = "SaveComments", .at = Bits(2, 14), .step = PreprocessorFlags, .sw = Set("/C "),
     .help = "Keeps the comments in the preprocessed source."},
    {.var = "boolPrepExclude", .dialog = Prep, .control = 706, .show = Check,
     .field = "ExcludeStd", .at = Bits(2, 15), .step = PreprocessorFlags, .sw = Set("/X "),
     .help = "Does not look for include files in the standard places (the INCLUDE "
             "directories)."},
    {.var = "boolPrepUndAll", .dialog = Prep, .control = 707, .show = Check,
     .field = "UndefineAll", .at = Bits(4, 0), .step = PreprocessorFlags, .sw = Set("/x "),
     .help = "Removes every predefined macro."},
    {.var = "PrepInclCount", .type = Count, .dialog = Prep,
     .field = "NumIncludePaths", .at = Word(18), .list = "PrepIncludeDir",
     .step = PreprocessorLists},
    {.var = "PrepIncludeDir", .type = TextList, .size = PREP_INCL_MAX, .dialog = Prep,
     .control = 708, .show = Hooks,
     .field = "IncludePathoff", .at = Word(20), .step = PreprocessorLists, .sw = Each("/I"),
     .helpName = "Include Directories",
     .help = "Directories searched for include files before the standard places, one per line, "
             "at most 15."},
    {.var = "PrepDefCount", .type = Count, .dialog = Prep,
     .field = "NumDefinedMacros", .at = Word(22), .list = "PrepDefines",
     .step = PreprocessorLists},
    {.var = "PrepDefines", .type = TextList, .size = PREP_DEF_MAX, .dialog = Prep,
     .control = 709, .show = Hooks,
     .field = "DefinedMacrooff", .at = Word(24), .step = PreprocessorLists, .sw = Each("/D"),
     .helpName = "Define Macro",
     .help = "Macros to define, one per line (NAME or NAME=VALUE), at most 15."},
    {.var = "PrepUnDefCount", .type = Count, .dialog = Prep,
     .field = "NumUnDefinedMacros", .at = Word(26), .list = "PrepUndefines",
     .step = PreprocessorLists},
    {.var = "PrepUndefines", .type = TextList, .size = PREP_UNDEF_MAX, .dialog = Prep,
     .control = 710, .show = Hooks,
     .field = "UnDefinedMacrooff", .at = Word(28), .step = PreprocessorLists, .sw = Each("/U"),
     .helpName = "Undefine Macro",
     .help = "Predefined macros to remove, one per line, at most 5."},
    /* Output files */
    {.var = "OutSrcList", .dialog = Outf, .control = 801, .show = Check,
     .field = "SrcListRequired", .at = Bits(4, 4), .step = OutputFiles, .sw = Own,
     .help = "Writes a source listing."},
    {.var = "OutMap", .dialog = Outf, .control = 803, .show = Check,
     .field = "MapFileRequired", .at = Bits(4, 5), .step = OutputFiles, .sw = Own,
     .help = "Writes a map file of the linked program."},
    {.var = "OutObjList", .dialog = Outf, .control = 807, .show = Check,
     .field = "ObjectListReq", .at = Bits(4, 6, 2), .choice = 1, .step = OutputFiles,
     .sw = File("/Fl"),
     .meanings = {"none", "object listing", "assembly listing", "combined listing"},
     .help = "Writes a listing of the object code. Checking one of the three listing boxes "
             "clears the other two."},
    {.var = "OutAsmList", .dialog = Outf, .control = 808, .show = Check,
     .field = "ObjectListReq", .choice = 2, .step = OutputFiles, .sw = File("/Fa"),
     .help = "Writes an assembly listing."},
    {.var = "OutComList", .dialog = Outf, .control = 809, .show = Check,
     .field = "ObjectListReq", .choice = 3, .step = OutputFiles, .sw = File("/Fc"),
     .help = "Writes a listing that combines the source with its assembly code."},
    {.var = "OutSrcName", .type = Text, .size = OUT_NAME_SIZE, .dialog = Outf, .control = 802,
     .show = Entry, .field = "SrcListFileoff", .at = Word(8), .step = OutputFiles,
     .sw = File("/Fs"),
     .helpName = "Source listing file",
     .help = "The file of the source listing (the field beside Source Listing); empty lets the "
             "compiler name it."},
    {.var = "OutMapName", .type = Text, .size = OUT_NAME_SIZE, .dialog = Outf, .control = 804,
     .show = Entry, .field = "MapListFileoff", .at = Word(10), .step = OutputFiles,
     .sw = File("/Fm"),
     .helpName = "Map file",
     .help = "The map file (the field beside Map File); empty lets the compiler name it."},
    {.var = "OutObjFname", .type = Text, .size = OUT_NAME_SIZE, .dialog = Outf, .control = 805,
     .show = Entry, .field = "ObjListFileoff", .at = Word(12), .step = OutputFiles, .sw = Own,
     .helpName = "Listing file",
     .help = "The file of the chosen object, assembly or combined listing (the field beside "
             "the group); empty lets the compiler name it."},
    {.var = "OutObjName", .type = Text, .size = OUT_NAME_SIZE, .dialog = Outf, .control = 810,
     .show = Entry, .field = "ObjFileNameoff", .at = Word(14), .step = OutputFiles,
     .sw = Name("/Fo"),
     .helpName = "Object Name",
     .help = "The object file's name."},
    {.var = "OutExeName", .type = Text, .size = OUT_NAME_SIZE, .dialog = Outf, .control = 811,
     .show = Entry, .field = "ExeFileNameoff", .at = Word(16), .step = OutputFiles,
     .sw = Name("/Fe"),
     .helpName = "Executable Name",
     .help = "The executable file's name."},
    /* Listing */
    {.var = "LstWarnix", .type = Index, .initial = 2, .dialog = List, .control = 902,
     .show = Radio, .field = "WarningLevel", .at = Bits(4, 8, 2), .step = Listing,
     .sw = Value("/W"), .meanings = {"0", "1", "2", "3"},
     .help = "How many warnings the compiler gives: 0 none, 3 the most."},
    {.var = "LstLine", .type = Number, .size = LST_NUM_SIZE, .dialog = List, .control = 906,
     .show = Entry, .field = "LineWidth", .at = Word(40), .step = Listing, .sw = Before("/Sl"),
     .helpName = "Set Line Width",
     .help = "Characters per line of the source listing."},
    {.var = "LstPage", .type = Number, .size = LST_NUM_SIZE, .dialog = List, .control = 907,
     .show = Entry, .field = "PageLength", .at = Word(42), .step = Listing, .sw = Before("/Sp"),
     .helpName = "Set Page Length",
     .help = "Lines per page of the source listing."},
    {.var = "LstTitle", .type = Text, .size = LST_TITLE_SIZE, .dialog = List, .control = 908,
     .show = Entry, .field = "Titlestringoff", .at = Word(44), .step = Listing,
     .sw = Name("/St"),
     .helpName = "Set Title String",
     .help = "A title printed at the top of each page of the listing."},
    {.var = "LstSubTitle", .type = Text, .size = LST_TITLE_SIZE, .dialog = List, .control = 909,
     .show = Entry, .field = "SubTitlestringoff", .at = Word(46), .step = Listing,
     .sw = Name("/Ss"),
     .helpName = "Set Subtitle String",
     .help = "A subtitle printed below the title."},
    /* Source code control */
    {.var = "SctlConly", .dialog = Sctl, .control = 1008, .show = Check,
     .field = "CompileOnly", .at = Bits(4, 10), .step = SourceControl, .sw = Set("/c "),
     .help = "Compiles without linking."},
    {.var = "SctlSyntax", .dialog = Sctl, .control = 1002, .show = Check,
     .field = "SyntaxCheck", .at = Bits(4, 11), .step = SourceControl, .sw = Set("/Zs "),
     .help = "Only checks the syntax of the source; no object file is written."},
    {.var = "SctlDecl", .dialog = Sctl, .control = 1003, .show = Check,
     .field = "GenerateDecl", .at = Bits(4, 12), .step = SourceControl, .sw = Set("/Zg "),
     .help = "Writes a declaration (prototype) of each function the source defines."},
    {.var = "SctlDext", .dialog = Sctl, .control = 1001, .show = Check,
     .field = "DisableExten", .at = Bits(4, 13), .step = SourceControl, .sw = Set("/Za "),
     .help = "Accepts only standard C: the compiler's language extensions are off."},
    {.var = "SctlJ", .dialog = Sctl, .control = 1009, .show = Check,
     .field = "CharisUnsigned", .at = Bits(4, 14), .step = SourceControl, .sw = Set("/J "),
     .help = "Makes plain char an unsigned type."},
    {.var = "SctlCaseI", .dialog = Sctl, .control = 1010, .show = Check,
     .field = "CaseInsensitive", .at = Bits(4, 15), .step = SourceControl, .sw = Set("/Zc "),
     .help = "Treats upper and lower case as the same in the names of Pascal-style functions."},
    {.var = "SctlPackix", .type = Index, .initial = 2, .dialog = Sctl, .control = 1005,
     .show = Radio, .field = "StructPack", .at = Bits(6, 0, 2), .step = SourceControl,
     .sw = Values("/Zp1 ", "/Zp2 "), .meanings = {"byte", "word", "doubleword"},
     .help = "The boundary to which the members of structures are aligned: 1, 2 or 4 bytes."},
};
// clang-format on
} // namespace table

using table::kOptions;
inline constexpr std::size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];

/* ---- Reading a row ---- */

constexpr unsigned MeaningCount(const Option &o) {
    unsigned n = 0;
    while (n < kMaxValues && o.meanings[n])
        ++n;
    return n;
}

/* The ids a row's control takes: one, or one per button of a radio group. */
constexpr unsigned ControlWidth(const Option &o) {
    return o.show == Show::Radio ? MeaningCount(o) : 1u;
}

constexpr FieldKind KindOf(const Option &o) {
    switch (o.type) {
    case Type::Flag:
        return o.choice ? FieldKind::Choice : FieldKind::Flag;
    case Type::Index:
        return FieldKind::Index;
    case Type::Count:
        return FieldKind::Count;
    case Type::Text:
        return FieldKind::Text;
    case Type::Number:
        return FieldKind::Number;
    case Type::TextList:
        return FieldKind::List;
    }
    return FieldKind::Flag;
}

constexpr bool HasField(const Option &o) {
    return o.field != nullptr;
}

/* Whether a row carries its field's place: every row with a field but
 * choices 2 and 3, which share the place of choice 1. */
constexpr bool CarriesField(const Option &o) {
    return HasField(o) && o.choice <= 1;
}

/* Whether a row exists in a build. */
constexpr bool InBuild(const Option &o, bool basic) {
    return !(basic && o.fullOnly);
}

#ifdef QUELT_BASIC
inline constexpr bool kBasicBuild = true;
#else
inline constexpr bool kBasicBuild = false;
#endif

/* The row that carries the field of that name, or kOptionCount for none. */
constexpr std::size_t RowOfField(std::string_view field) {
    for (std::size_t i = 0; i < kOptionCount; ++i)
        if (CarriesField(kOptions[i]) && field == kOptions[i].field) return i;
    return kOptionCount;
}

/* The row of that variable, or kOptionCount for none. */
constexpr std::size_t RowOfVar(std::string_view var) {
    for (std::size_t i = 0; i < kOptionCount; ++i)
        if (var == kOptions[i].var) return i;
    return kOptionCount;
}

/* A row's field place: a choice 2 or 3 takes choice 1's. */
constexpr Place PlaceOf(const Option &o) {
    return o.choice > 1 ? kOptions[RowOfField(o.field)].at : o.at;
}

/* The Count row of a TextList row. */
constexpr std::size_t CountRowOf(const Option &list) {
    for (std::size_t i = 0; i < kOptionCount; ++i)
        if (kOptions[i].list && std::string_view(kOptions[i].list) == list.var) return i;
    return kOptionCount;
}

namespace detail {
constexpr bool NamesResolve() {
    for (const Option &o : kOptions) {
        if (o.choice > 1 && RowOfField(o.field) == kOptionCount) return false;
        if (o.type == Type::Count && RowOfVar(o.list) == kOptionCount) return false;
        if (o.type == Type::TextList && CountRowOf(o) == kOptionCount) return false;
    }
    return true;
}

constexpr bool IdsUnique() {
    for (std::size_t i = 0; i < kOptionCount; ++i)
        for (std::size_t j = i + 1; j < kOptionCount; ++j) {
            const Option &a = kOptions[i], &b = kOptions[j];
            if (a.control == 0 || b.control == 0 || a.dialog != b.dialog) continue;
            if (a.control < b.control + ControlWidth(b) && b.control < a.control + ControlWidth(a))
                return false;
        }
    return true;
}
} // namespace detail

static_assert(detail::NamesResolve(), "a row names a field, list or count that no row has");
static_assert(detail::IdsUnique(), "two controls of one dialog share an id");

} // namespace quelt
#endif

#endif
