/* ids.h - the workbench's resource ids, for its resource script and its code
 * (docs/workbench.md lists them for scripts). Each window has its own
 * hundred; HELP is 280 as in every dialog of the kit. */
#ifndef WORKBENCH_IDS_H
#define WORKBENCH_IDS_H

#define WB_HELP 280

/* The main window. */
#define WB_MAIN 3000
#define WB_CLOSE 2
#define WB_SOURCES 3001
#define WB_NEW_SOURCE 3002
#define WB_ADD 3003
#define WB_REMOVE 3004
#define WB_ADD_FILE 3005
#define WB_STRING 3010
#define WB_OPTIONS 3011
#define WB_BUILD 3012
#define WB_BUILD_ALL 3013
#define WB_STOP 3014
#define WB_SETTINGS 3015
#define WB_PREVIOUS 3016
#define WB_NEXT 3017
#define WB_EDIT 3018
#define WB_MESSAGES 3020
#define WB_VIEWER_FILE 3030
#define WB_VIEWER 3031
#define WB_STATUS 3040

/* The Settings dialog. */
#define WB_SET 3100
#define WB_SET_OK 1
#define WB_SET_CANCEL 2
#define WB_SET_COMPILER 3101
#define WB_SET_SESSION_BOX 3102
#define WB_SET_DOS 3103
#define WB_SET_POSIX 3104
#define WB_SET_DRIVES 3105
#define WB_SET_DOSPATH 3106
#define WB_SET_FILE 3107

#endif
