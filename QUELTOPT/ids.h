/*
 * ids.h - the ids of the library's resources, for the resource script and
 * the code alike: dialog templates, the buttons every option dialog has,
 * the main dialog's buttons, the group boxes and the strings. The ids of the
 * option controls come from the table of options (options.h), through the
 * generated option_ids.h: ID_<variable>, and ID_<variable>_<n> for the
 * buttons of a radio group. Labels have the id 0.
 */
#ifndef QUELTOPT_IDS_H
#define QUELTOPT_IDS_H

#include "option_ids.h"

/* Dialog templates. */
#define DLG_MAIN 257
#define DLG_OPT 356
#define DLG_GEN 400
#define DLG_GENCUST 500
#define DLG_CTL 600
#define DLG_PREP 700
#define DLG_OUTF 800
#define DLG_LIST 900
#define DLG_SCTL 1000

/* Buttons at the foot of every option dialog. */
#define BTN_OK 1
#define BTN_CANCEL 2
#define BTN_HELP 280
#define BTN_RESET 281
#define BTN_DEFAULT 282

/* The main dialog: one button per option dialog, and "Save with Project". */
#define ID_OPEN_CTL 600
#define ID_OPEN_LIST 259
#define ID_OPEN_PREP 263
#define ID_OPEN_GEN 400
#define ID_OPEN_OPT 356
#define ID_OPEN_OUTF 258
#define ID_OPEN_SCTL 261
#define ID_SAVE_WITH_PROJECT 266

/* Group boxes. */
#define ID_OPT_LEVELS_BOX 368
#define ID_MODEL_BOX 999
#define ID_FLOAT_BOX 407
#define ID_MISC_BOX 413
#define ID_CODE_POINTERS_BOX 501
#define ID_DATA_POINTERS_BOX 504
#define ID_SEGMENT_BOX 508
#define ID_OBJECT_TYPE_BOX 601
#define ID_DEBUGGER_BOX 604
#define ID_PREP_LISTING_BOX 701
#define ID_OBJECT_LISTING_BOX 806
#define ID_WARNING_BOX 901
#define ID_PACKING_BOX 1004

/* String table. */
#define MSG_NO_RECORD_SPACE 2001
#define MSG_NO_STRING_SPACE 2002

#endif
