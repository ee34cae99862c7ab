/* util.c - helpers of hello.c. */
#include <string.h>
#include "util.h"

int arg_length(const char *s)
{
    char *end = strlen(s);
    return end;
}

far int unused(void)
{
    return 0;
}
