/*
 * help_texts.h - what the help panels say that the table of options
 * (options.h) cannot: one row per option control, in our own words, and one
 * introduction per dialog. Everything else on a panel comes from the table
 * and from the dialog templates: the name of a check box or radio button is
 * its text in the template, the switch is what the builder emits, the
 * default is the table's. gen_help.cpp joins them and refuses an option
 * control without a row here, and a row here that names no option.
 *
 * QUELT_HELP_TEXTS(H): H(variable, name, text). name is "" where the
 * template gives it (check boxes; radio groups take their group box's
 * text), else the name of the entry field or editor.
 */
#ifndef QUELTOPT_HELP_TEXTS_H
#define QUELTOPT_HELP_TEXTS_H

// clang-format off
#define QUELT_HELP_TEXTS(H)                                                                                              \
  /* Optimization */                                                                                                     \
  H(OptNone,         "", "Turns every optimization off; the single optimizations below are cleared and cannot be chosen.") \
  H(Optall,          "", "Lets the compiler use every optimization at once. It also sets the debugger control to None and turns stack checking off.") \
  H(OptOptions[0],   "", "Prefers faster code where speed and size pull apart.")                                       \
  H(OptOptions[1],   "", "Optimizes loops: work that does not change moves out of them and their values stay in registers.") \
  H(OptOptions[2],   "", "Keeps floating-point results consistent by storing intermediate values instead of holding them at higher precision.") \
  H(OptOptions[3],   "", "Lets the compiler assume that a variable is reached under another name only across function calls.") \
  H(OptOptions[4],   "", "Prefers smaller code where speed and size pull apart.")                                      \
  H(OptOptions[5],   "", "Lets the compiler assume that no variable is ever reached under two names.")                  \
  H(OptOptions[6],   "", "Puts common library functions in line instead of calling them.")                              \
  H(OptOptions[7],   "", "Leaves out the optimizations that may change what a program does in rare cases.")             \
  H(OptOptions[8],   "", "Lets each function return through one common exit instead of returning in line.")             \
  /* Code generation */                                                                                                  \
  H(GenModelix,      "", "How code and data are addressed: with near (16-bit) or far (segment and offset) pointers. Custom Model opens the Custom Storage Model dialog to choose each part.") \
  H(GenFloatix,      "", "How floating-point arithmetic is done: through calls or in line, on the 80x87 coprocessor, with its emulator or with the alternate math library.") \
  H(GenPascal,       "", "Calls functions the Pascal way: arguments pushed from left to right, and the called function removes them.") \
  H(GenPm,           "", "Adds the entry and exit code that functions called by the window system need.")             \
  H(GenNstack,       "", "Leaves out the stack check at the start of each function.")                                   \
  H(GenConst,        "", "Puts string constants into the code segment, where they cannot be changed.")                \
  H(Genthresh,       "", "Gives each data item larger than the threshold a far segment of its own.")                    \
  H(Genthreshamount, "Data size threshold", "The threshold in bytes, up to 8 digits; empty leaves it to the compiler.") \
  /* Custom storage model */                                                                                             \
  H(GenCustCodeix,   "", "Short (near) or long (far) pointers for code.")                                               \
  H(GenCustDataix,   "", "Near, far or huge pointers for data; huge pointers reach across segments.")                   \
  H(GenCustSegmix,   "", "Whether the stack segment is the data segment, and whether DS is loaded at each function's entry.") \
  /* General control */                                                                                                  \
  H(CtlObjTypeix,    "", "Builds a program (EXE) or a dynamic-link library (DLL).")                                     \
  H(CtlDefLib,       "", "Leaves the names of the default libraries out of the object file.")                          \
  H(CtlUseB1,        "", "Runs the compiler's first pass from C1L.EXE, the pass for large source files.")               \
  H(CtlDebNone,      "", "No debugging information. Checking Emit Line No. Info or Emit SYMDEB Info clears it and turns optimization off.")                 \
  H(CtlDebLine,      "", "Puts line numbers into the object file, for a debugger.")                                     \
  H(CtlDebSym,       "", "Puts full symbolic debugging information into the object file, for a debugger.") \
  H(CtlNameLen,      "External Name Length", "How many characters of an external name count.")                         \
  H(CtlVersion,      "Version String", "A version text the compiler writes into the object file.")                     \
  H(CtlDataSeg,      "Data Segment Name", "The name of the data segment.")                                              \
  H(CtlCodeSeg,      "Code Segment Name", "The name of the code segment.")                                              \
  /* Preprocessor */                                                                                                     \
  H(boolLstFile,     "", "Writes the preprocessed source into a file instead of compiling it. Where more than one listing box is checked, the first of them counts.") \
  H(boolListSOWL,    "", "Writes the preprocessed source to standard output, with #line directives.")                  \
  H(boolListSONL,    "", "Writes the preprocessed source to standard output, without #line directives.")               \
  H(boolPrepComment, "", "Keeps the comments in the preprocessed source.")                                              \
  H(boolPrepExclude, "", "Does not look for include files in the standard places (the INCLUDE directories).")         \
  H(boolPrepUndAll,  "", "Removes every predefined macro.")                                                             \
  H(PrepIncludeDir,  "Include Directories", "Directories searched for include files before the standard places, one per line, at most 15.") \
  H(PrepDefines,     "Define Macro", "Macros to define, one per line (NAME or NAME=VALUE), at most 15.")                \
  H(PrepUndefines,   "Undefine Macro", "Predefined macros to remove, one per line, at most 5.")                         \
  /* Output files */                                                                                                     \
  H(OutSrcList,      "", "Writes a source listing.")                                                                    \
  H(OutMap,          "", "Writes a map file of the linked program.")                                                    \
  H(OutObjList,      "", "Writes a listing of the object code. Checking one of the three listing boxes clears the other two.") \
  H(OutAsmList,      "", "Writes an assembly listing.")                                                                 \
  H(OutComList,      "", "Writes a listing that combines the source with its assembly code.")                          \
  H(OutSrcName,      "Source listing file", "The file of the source listing (the field beside Source Listing); empty lets the compiler name it.") \
  H(OutMapName,      "Map file", "The map file (the field beside Map File); empty lets the compiler name it.")          \
  H(OutObjFname,     "Listing file", "The file of the chosen object, assembly or combined listing (the field beside the group); empty lets the compiler name it.") \
  H(OutObjName,      "Object Name", "The object file's name.")                                                          \
  H(OutExeName,      "Executable Name", "The executable file's name.")                                                  \
  /* Listing */                                                                                                          \
  H(LstWarnix,       "", "How many warnings the compiler gives: 0 none, 3 the most.")                                   \
  H(LstLine,         "Set Line Width", "Characters per line of the source listing.")                                    \
  H(LstPage,         "Set Page Length", "Lines per page of the source listing.")                                        \
  H(LstTitle,        "Set Title String", "A title printed at the top of each page of the listing.")                     \
  H(LstSubTitle,     "Set Subtitle String", "A subtitle printed below the title.")                                      \
  /* Source code control */                                                                                              \
  H(SctlConly,       "", "Compiles without linking.")                                                                   \
  H(SctlSyntax,      "", "Only checks the syntax of the source; no object file is written.")                           \
  H(SctlDecl,        "", "Writes a declaration (prototype) of each function the source defines.")                      \
  H(SctlDext,        "", "Accepts only standard C: the compiler's language extensions are off.")                       \
  H(SctlJ,           "", "Makes plain char an unsigned type.")                                                          \
  H(SctlCaseI,       "", "Treats upper and lower case as the same in the names of Pascal-style functions.")            \
  H(SctlPackix,      "", "The boundary to which the members of structures are aligned: 1, 2 or 4 bytes.")

/* QUELT_HELP_DIALOGS(D): D(dialog template id, panel id, introduction). The
 * main dialog, Output Files and Listing Options take the panels the help
 * table has always named; the others the panel numbered like the dialog. */
#define QUELT_HELP_DIALOGS(D)                                                                                            \
  D(257,  255,  "The compiler options of this project. Each button opens a dialog for one group of options; OK turns all of them into the compiler's command line.") \
  D(356,  356,  "How the compiler optimizes. Every click takes effect at once; CANCEL does not take it back.")        \
  D(400,  400,  "How the compiler generates code: the memory model, floating-point arithmetic and function calls.")  \
  D(500,  500,  "The parts of a custom memory model, used when Custom Model is chosen in Code Generation Options.")   \
  D(600,  600,  "What the compiler builds and the debugging information it adds. The debugger boxes take effect at every click.") \
  D(700,  700,  "What the preprocessor does: listings of the preprocessed source, include directories and macros.")  \
  D(800,  270,  "Which listings and output files the compiler writes, and their names.")                             \
  D(900,  271,  "The warning level and the layout of the source listing.")                                            \
  D(1000, 1000, "How the compiler reads the source and what it does with it.")
// clang-format on

#endif
