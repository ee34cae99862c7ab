/*
 * help_texts.h - what the help panels say of a dialog as a whole: one
 * introduction per dialog. What they say of an option is its row's help in
 * the table of options (options.h); everything else on a panel comes from
 * the table and from the dialog templates: the name of a check box or radio
 * button is its text in the template, the switch is what the builder emits,
 * the default is the table's. gen_help.cpp joins them and refuses an option
 * control without help, and help on a row without a control.
 */
#ifndef QUELTOPT_HELP_TEXTS_H
#define QUELTOPT_HELP_TEXTS_H

// clang-format off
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
