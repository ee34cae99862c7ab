/* hello.c - greets the user and counts the arguments. */
#include <stdio.h>
#include "util.h"

int main(int argc, char *argv[])
{
    int i;

    printf("hello, %s\n", argc > 1 ? argv[1] : "world");
    for (i = 1; i < argc; i++)
        total += arg_length(argv[i]);
    printf("%d characters\n", total);
    return report(argc - 1)
}
