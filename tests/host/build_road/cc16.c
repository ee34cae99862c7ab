/* CC16.COM FILE...: reports lines marked #error of each FILE in bcc's own
   form, FILE:LINE: error: TEXT, and ends with 2 after one. */
#include <stdio.h>
#include <string.h>

int main(argc, argv)
int argc;
char **argv;
{
    int i, status = 0;
    char line[200];
    for (i = 1; i < argc; ++i) {
        FILE *f;
        int n = 0;
        if (argv[i][0] == '/') continue;
        f = fopen(argv[i], "r");
        if (!f) {
            printf("%s:0: fatal error: cannot open\n", argv[i]);
            status = 2;
            continue;
        }
        while (fgets(line, sizeof line, f)) {
            ++n;
            if (strncmp(line, "#error", 6) == 0) {
                printf("%s:%d: error:%s", argv[i], n, line + 6);
                status = 2;
            }
        }
        fclose(f);
    }
    return status;
}
