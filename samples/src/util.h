/* util.h - helpers of hello.c. */
int arg_length(const char *s);
