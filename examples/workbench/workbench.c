/*
 * workbench.c - what a workbench does with the Quelt kit, without a person:
 *
 *   1. asks GETCOMPILEOPTS for the invocation string of a stored options
 *      record (QUELT_ACTION_BUILD: no dialog), as before running the compiler;
 *   2. puts the compiler's output into a list window, picks its first
 *      message, lets PARSEERROR tag every message line and prints each
 *      tagged line as FILE:LINE: TEXT.
 *
 *   workbench RECORD SOURCE LOG
 *
 * File names in LOG are taken relative to the current directory.
 */
#include <quelt/pmwin.h>
#include <quelt/queltopt.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define NO_TAG 0xFFFFFFFFu /* item handle of lines PARSEERROR did not tag */

/* Step 1: the invocation string of the record stored in the file at path. */
static int print_invocation(const char *path, char *source) {
    static uint8_t record[QUELT_RECORD_MAX]; /* room for the longest record */
    FILE *f = fopen(path, "rb");
    if (!f) {
        perror(path);
        return 0;
    }
    size_t stored = fread(record, 1, sizeof record, f);
    fclose(f);
    if (stored < QUELT_RECORD_MIN) {
        fprintf(stderr, "%s: not an options record\n", path);
        return 0;
    }

    uint32_t capacity = sizeof record; /* in: room; out: the record's length */
    uint32_t outlen = QUELT_STRING_MAX + (uint32_t)strlen(source) + 2;
    char *outstring = malloc(outlen);
    char program[QUELT_PROGRAM_NAME_SIZE] = "";
    uint32_t action = QUELT_ACTION_BUILD;
    if (!outstring) return 0;
    int32_t rc =
        GETCOMPILEOPTS(0, record, &capacity, program, outstring, outlen, 0, NULL, source, &action);
    if (rc == QUELT_DONE)
        printf("invocation string: %s\nrecord: %u bytes\n", outstring, (unsigned)capacity);
    else
        fprintf(stderr, "GETCOMPILEOPTS returned %d\n", (int)rc);
    free(outstring);
    return rc == QUELT_DONE;
}

static LONG send(HWND list, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return LONGFROMMR(WinSendMsg(list, msg, mp1, mp2));
}

/* Fills the error list with the lines of the log, each untagged (a line
 * longer than the buffer becomes several). */
static int read_log(const char *path, HWND errors) {
    char line[1024];
    FILE *f = fopen(path, "r");
    if (!f) {
        perror(path);
        return 0;
    }
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = '\0';
        LONG at = send(errors, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line));
        if (at < 0) break;
        send(errors, LM_SETITEMHANDLE, MPFROMSHORT(at), MPFROMLONG(NO_TAG));
    }
    fclose(f);
    return 1;
}

/* The message of a tagged line: what follows the colon after "FILE(LINE)". */
static const char *message_text(const char *line) {
    const char *close = strchr(strchr(line, '('), ')');
    const char *colon = strchr(close, ':');
    for (colon++; *colon == ' ' || *colon == '\t'; colon++)
        ;
    return colon;
}

/* Step 2: the compiler log to file and line. */
static int print_messages(const char *path) {
    HWND errors = PmCreateListWindow(0, 1);
    HWND files = PmCreateListWindow(0, 2);
    if (!errors || !files || !read_log(path, errors)) return 0;

    /* The user picks a line; here the first one PARSEERROR recognises. A
     * call on a line that is not a message writes nothing. */
    LONG count = send(errors, LM_QUERYITEMCOUNT, MPVOID, MPVOID);
    uint16_t start, end, current;
    int16_t rc = 1;
    for (LONG i = 0; i < count && rc != 0; i++) {
        send(errors, LM_SELECTITEM, MPFROMSHORT(i), MPFROMLONG(TRUE));
        rc = PARSEERROR(errors, &start, &end, files, &current, NULL, NULL);
    }

    char line[1024], file[300];
    for (LONG i = 0; rc == 0 && i < count; i++) {
        ULONG tag = (ULONG)send(errors, LM_QUERYITEMHANDLE, MPFROMSHORT(i), MPVOID);
        if (tag == NO_TAG) continue;
        send(errors, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof line), MPFROMP(line));
        send(files, LM_QUERYITEMTEXT, MPFROM2SHORT(QUELT_TAG_FILE(tag), sizeof file),
             MPFROMP(file));
        printf("%s:%u: %s\n", file, (unsigned)QUELT_TAG_LINE(tag), message_text(line));
    }
    if (rc != 0) fprintf(stderr, "%s: no compiler message found\n", path);
    PmDestroyWindow(errors);
    PmDestroyWindow(files);
    return rc == 0;
}

int main(int argc, char *argv[]) {
    if (argc != 4) {
        fprintf(stderr, "usage: workbench RECORD SOURCE LOG\n");
        return 2;
    }
    HAB hab = WinInitialize(0);
    int ok = print_invocation(argv[1], argv[2]) && print_messages(argv[3]);
    WinTerminate(hab);
    return ok ? 0 : 1;
}
