/* NAMES.COM NAME...: built with bcc -Md. Opens each file its command line
 * names (its C library's open, which takes either separator, a drive and any
 * letter case, but no DOSBox alias) and names it back as a compiler of today
 * does, K being its place on the command line:
 *     NAME(K) : error C100K: opened as given
 *     NAME:K.C: warning: the same file again          (bcc's own form)
 * A name that cannot be opened gives "NAME: cannot open"; the exit code is
 * the number of those. */
#include <fcntl.h>
#include <stdio.h>

int main(argc, argv)
int argc;
char **argv;
{
    int i, fd, bad = 0;
    for (i = 1; i < argc; ++i) {
        fd = open(argv[i], O_RDONLY);
        if (fd < 0) {
            printf("%s: cannot open\n", argv[i]);
            ++bad;
            continue;
        }
        close(fd);
        printf("%s(%d) : error C%d: opened as given\n", argv[i], i, 1000 + i);
        printf("%s:%d.%d: warning: the same file again\n", argv[i], i, i + 1);
    }
    return bad;
}
